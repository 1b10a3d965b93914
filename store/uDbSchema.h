#pragma once
// The command database's format: the creation batch, the columns added to older files, and the
// option rows every database must hold.

#include <QString>
#include <vector>

// Creates each of the five tables when it is missing (the added columns are not in it).
extern const char *const CCreateTablesSql;

struct TAddedColumn
{
    const char *sTable;
    const char *sColumn;
    const char *sType;
};
// In the order they are added; each is the last column of its table.
extern const TAddedColumn CAddedColumns[3];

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
