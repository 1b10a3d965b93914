#pragma once
// The command database: categories, commands, parameters, quick actions and tool options.
// The program writes only option rows and the columns older files lack; everything else comes
// with the delivered file. Every failure raises EDatabaseError.

#include "store/uDbRows.h"
#include "store/uSqlite.h"

#include <QString>
#include <memory>
#include <vector>

class TOrders;

class TDmDatabase
{
public:
    // The files beside the executable (GetDbFile(), GetOldDbFile()).
    TDmDatabase();
    // AsOldDbFile is used only when AsDbFile does not exist and it does.
    TDmDatabase(const QString &AsDbFile, const QString &AsOldDbFile);
    ~TDmDatabase();
    TDmDatabase(const TDmDatabase &) = delete;
    TDmDatabase &operator=(const TDmDatabase &) = delete;

    // Start-up: choose and open the file, create missing tables, add missing columns, insert
    // missing option rows. The object stays usable with whatever opened when this raises.
    void DataModuleCreate();
    void DataModuleDestroy();
    // The file in use; empty before SetDatabase.
    const QString &DatabaseFile() const { return FDb.FileName(); }

    void SetDatabase(const QString &AsDbFile);
    // True when the stored definition of the table mentions the column (a substring match
    // without regard to ASCII case, so "param_caption" is found in "param_caption_en").
    bool IsFieldExist(const QString &AsTableName, const QString &AsFieldName);
    // Table, column and type are names from our own code; anything else is refused.
    void InsFieldIfNotExist(const QString &AsTableName, const QString &AsFieldName,
                            const QString &AsType);

    // Commands and parameters of the categories down to five levels below "Dev", one row per
    // distinct parameter name, in tree order.
    std::vector<TCcpRow> QueryCCP();
    // Every category, by parent name, then by order.
    std::vector<TCatgRow> QueryCatgs();
    std::vector<TOptRow> QueryOpt(const QString &AsKey);
    // True when the key exists; only then is the out value written.
    bool QueryOptKeyExist(const QString &AsKey, QString &AsValue);
    bool QueryOptKeyExist(const QString &AsKey, bool &AbValue); // value exactly "1"
    QString QueryOptStr(const QString &AsKey);                  // empty when missing
    bool QueryOptBool(const QString &AsKey);                    // exactly "1"
    // Inserts the option, replacing a row with the same key.
    void InsOptItem(const QString &AsKey, const QString &AsValue, const QString &AsCpt,
                    const QString &AsType);
    void InsOptItem(const QString &AsKey, bool AbValue, const QString &AsCpt,
                    const QString &AsType);
    // Without this a text literal would pick the bool overload.
    void InsOptItem(const QString &AsKey, const char *AsValue, const QString &AsCpt,
                    const QString &AsType)
    {
        InsOptItem(AsKey, QString::fromUtf8(AsValue), AsCpt, AsType);
    }
    // The quick actions, by order.
    std::vector<TPfmRow> QueryPfm();
    // Clears AOrders and fills it with one query order per command of QueryCCP.
    void DefQueryOrders(TOrders &AOrders);

    // "cxGrid_Catg_<name>": the grid row of a category.
    static QString GetCatgRowName(const QString &AsCatgName);

private:
    QString FsDbFile;
    QString FsOldDbFile;
    TSqliteDb FDb;
};

// The program-wide instance, made at start-up by the main window.
extern std::unique_ptr<TDmDatabase> GDmDatabase;
