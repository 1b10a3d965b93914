#pragma once
// The command database's format: the creation batch and the columns added to older files (both
// from data/, built in as resources), and the option rows every database must hold.

#include <QString>
#include <vector>

// Creates each of the five tables when it is missing (the added columns are not in it).
QString CreateTablesSql();

struct TAddedColumn
{
    QString sTable;
    QString sColumn;
    QString sType;
};
// In the order they are added; each is the last column of its table.
std::vector<TAddedColumn> AddedColumns();

struct TDefOption
{
    QString sKey;
    QString sValue;
    QString sCaption;
    QString sType;
};
// The option rows inserted when their key is missing, in insertion order. "product_name" takes
// GProductName as it is at the call.
std::vector<TDefOption> DefaultOptions();
