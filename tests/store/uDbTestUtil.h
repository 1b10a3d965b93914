#pragma once
// Small helpers for the database tests: raw SQL against a file, outside TDmDatabase.

#include "store/uSqlite.h"

#include <QString>
#include <QStringList>

inline void ExecSql(const QString &AsFile, const QString &AsSql)
{
    TSqliteDb db;
    db.Open(AsFile);
    db.ExecBatch(AsSql);
}

// The first column of every row of a query, as text.
inline QStringList QueryColumn(const QString &AsFile, const QString &AsSql)
{
    TSqliteDb db;
    db.Open(AsFile);
    TSqliteStatement query(db, AsSql);
    QStringList values;
    while (query.Step())
        values << query.ColumnText(0);
    return values;
}
