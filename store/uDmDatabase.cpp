/*
 * Opens the command database, brings its format up to date and turns its rows into plain structs.
 * DataModuleCreate has to run first: it opens the file through SetDatabase and completes the
 * tables, columns and option rows on which the queries rely. The queries share the one connection
 * FDb and step through a statement into a vector, so callers hold plain values and no open cursor.
 * DefQueryOrders goes one step further and folds the flat rows of QueryCCP into a TOrders object.
 */
#include "store/uDmDatabase.h"

#include "base/uPublic.h"
#include "model/uOrder.h"
#include "store/uDbSchema.h"

#include <QFileInfo>
#include <QRegularExpression>

std::unique_ptr<TDmDatabase> GDmDatabase;

namespace {

// A command is visited when its category lies at most five levels below "Dev". Grouping by the
// parameter name keeps one row per parameter; the rows without a parameter all share one group,
// so at most one parameterless command comes through (the grid shows parameters only).
const QString CQueryCcpSql = QStringLiteral(R"sql(
SELECT cmd.cmd_name, cmd.cmd_own_category, cmd.cmd_order,
       param.param_name, param.param_caption, param.param_caption_en, param.param_hint,
       param.param_type, param.param_optional, param.param_def, param.param_own_cmd,
       param.param_order
FROM category a
LEFT JOIN category b ON b.catg_own_category = a.catg_name
LEFT JOIN category c ON c.catg_own_category = b.catg_name
LEFT JOIN category d ON d.catg_own_category = c.catg_name
LEFT JOIN category e ON e.catg_own_category = d.catg_name
LEFT JOIN cmd ON cmd.cmd_own_category IN
    (a.catg_name, b.catg_name, c.catg_name, d.catg_name, e.catg_name)
LEFT JOIN param ON param.param_own_cmd = cmd.cmd_name
WHERE a.catg_own_category = ?1
GROUP BY param.param_name
ORDER BY a.catg_order, b.catg_order, c.catg_order, d.catg_order, e.catg_order,
         cmd.cmd_order, param.param_order
)sql");

const QString CTopCategory = QStringLiteral("Dev");

// Throws unless the rule matches. A match may begin anywhere in the name, so each rule has to
// carry its own ^ and $.
void CheckIdentifier(const QString &AsName, const QRegularExpression &ARule)
{
    if (!ARule.match(AsName).hasMatch())
        throw EDatabaseError(
            QStringLiteral("Invalid name in table definition: \"%1\"").arg(AsName));
}

} // namespace

TDmDatabase::TDmDatabase() : TDmDatabase(GetDbFile(), GetOldDbFile()) {}

TDmDatabase::TDmDatabase(const QString &AsDbFile, const QString &AsOldDbFile)
    : FsDbFile(AsDbFile), FsOldDbFile(AsOldDbFile)
{
}

TDmDatabase::~TDmDatabase()
{
    DataModuleDestroy();
}

void TDmDatabase::DataModuleCreate()
{
    // With neither file present the choice falls on FsDbFile, not on the old path.
    const bool bUseOld = !QFileInfo::exists(FsDbFile) && QFileInfo::exists(FsOldDbFile);
    SetDatabase(bUseOld ? FsOldDbFile : FsDbFile);
    // The order matters: a column can be added only to a table that exists, and the option queries
    // below need the option table.
    FDb.ExecBatch(CreateTablesSql());
    for (const TAddedColumn &col : AddedColumns())
        InsFieldIfNotExist(col.sTable, col.sColumn, col.sType);
    for (const TDefOption &opt : DefaultOptions()) {
        QString sValue;
        // A key that is present keeps its row, even with an empty value, so stored settings
        // survive each start.
        if (!QueryOptKeyExist(opt.sKey, sValue))
            InsOptItem(opt.sKey, opt.sValue, opt.sCaption, opt.sType);
    }
}

void TDmDatabase::DataModuleDestroy()
{
    FDb.Close();
}

void TDmDatabase::SetDatabase(const QString &AsDbFile)
{
    // Closing comes first, so if Open raises, the previous file is no longer in use.
    FDb.Close();
    FDb.Open(AsDbFile);
}

bool TDmDatabase::IsFieldExist(const QString &AsTableName, const QString &AsFieldName)
{
    // sqlite_master keeps the CREATE TABLE text, and SQLite extends that text on ALTER TABLE ADD,
    // so a column added at one start is found at the next.
    TSqliteStatement query(
        FDb, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 AND sql LIKE ?2"));
    query.Bind(1, AsTableName);
    query.Bind(2, u'%' + AsFieldName + u'%');
    return query.Step();
}

void TDmDatabase::InsFieldIfNotExist(const QString &AsTableName, const QString &AsFieldName,
                                     const QString &AsType)
{
    // These names go into the statement text, where no parameter can stand.
    static const QRegularExpression rxName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Accepts words with an optional size, such as "VARCHAR(20)" or "DECIMAL(10, 2)". A quote or
    // semicolon is refused, so a type cannot carry a second statement.
    static const QRegularExpression rxType(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_ ]*(\\(\\s*\\d+\\s*(,\\s*\\d+\\s*)?\\))?$"));
    // All three are checked before the lookup, so a bad name raises even when the column is
    // already there.
    CheckIdentifier(AsTableName, rxName);
    CheckIdentifier(AsFieldName, rxName);
    CheckIdentifier(AsType, rxType);
    if (IsFieldExist(AsTableName, AsFieldName))
        return;
    FDb.ExecBatch(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(AsTableName, AsFieldName, AsType));
}

std::vector<TCcpRow> TDmDatabase::QueryCCP()
{
    TSqliteStatement query(FDb, CQueryCcpSql);
    query.Bind(1, CTopCategory);
    std::vector<TCcpRow> rows;
    while (query.Step()) {
        TCcpRow row;
        // The indexes follow the SELECT list of CQueryCcpSql; a column inserted there shifts the
        // later indexes here.
        row.sCmdName = query.ColumnText(0);
        row.sCmdOwnCategory = query.ColumnText(1);
        row.fCmdOrder = query.ColumnDouble(2);
        row.sParamName = query.ColumnText(3);
        row.sParamCaption = query.ColumnText(4);
        row.sParamCaptionEn = query.ColumnText(5);
        row.sParamHint = query.ColumnText(6);
        row.sParamType = query.ColumnText(7);
        row.sParamOptional = query.ColumnText(8);
        row.sParamDef = query.ColumnText(9);
        row.sParamOwnCmd = query.ColumnText(10);
        row.fParamOrder = query.ColumnDouble(11);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TCatgRow> TDmDatabase::QueryCatgs()
{
    TSqliteStatement query(
        FDb, QStringLiteral("SELECT catg_name, catg_caption, catg_caption_en, catg_hint, "
                            "catg_own_category, catg_order, catg_expand FROM category "
                            "ORDER BY catg_own_category, catg_order"));
    std::vector<TCatgRow> rows;
    while (query.Step()) {
        TCatgRow row;
        row.sCatgName = query.ColumnText(0);
        row.sCatgCaption = query.ColumnText(1);
        row.sCatgCaptionEn = query.ColumnText(2);
        row.sCatgHint = query.ColumnText(3);
        row.sCatgOwnCategory = query.ColumnText(4);
        row.fCatgOrder = query.ColumnDouble(5);
        // Any number other than 0 expands the row, whereas QueryPfm takes only 1 as bold: a 2
        // would count as expanded but not as bold.
        row.bCatgExpand = query.ColumnInt(6) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TOptRow> TDmDatabase::QueryOpt(const QString &AsKey)
{
    TSqliteStatement query(FDb, QStringLiteral("SELECT opt_key, opt_value, opt_caption, opt_type "
                                               "FROM option WHERE opt_key = ?1"));
    query.Bind(1, AsKey);
    std::vector<TOptRow> rows;
    while (query.Step())
        rows.push_back(
            {query.ColumnText(0), query.ColumnText(1), query.ColumnText(2), query.ColumnText(3)});
    return rows;
}

bool TDmDatabase::QueryOptKeyExist(const QString &AsKey, QString &AsValue)
{
    const std::vector<TOptRow> rows = QueryOpt(AsKey);
    if (rows.empty())
        return false;
    AsValue = rows.front().sOptValue;
    return true;
}

bool TDmDatabase::QueryOptKeyExist(const QString &AsKey, bool &AbValue)
{
    QString sValue;
    if (!QueryOptKeyExist(AsKey, sValue))
        return false;
    // The return value tells only that the key exists: a stored "true" or "0" returns true with
    // AbValue set to false.
    AbValue = sValue == QLatin1String("1");
    return true;
}

QString TDmDatabase::QueryOptStr(const QString &AsKey)
{
    QString sValue;
    QueryOptKeyExist(AsKey, sValue);
    return sValue;
}

bool TDmDatabase::QueryOptBool(const QString &AsKey)
{
    return QueryOptStr(AsKey) == QLatin1String("1");
}

void TDmDatabase::InsOptItem(const QString &AsKey, const QString &AsValue, const QString &AsCpt,
                             const QString &AsType)
{
    // OR REPLACE drops the old row and inserts a new one, so caption and type must be passed along
    // even when just the value changes. SQLite replaces only on a uniqueness conflict, so this
    // relies on opt_key being unique in the table.
    TSqliteStatement query(FDb, QStringLiteral("INSERT OR REPLACE INTO option "
                                               "(opt_key, opt_value, opt_caption, opt_type) "
                                               "VALUES (?1, ?2, ?3, ?4)"));
    query.Bind(1, AsKey);
    // opt_value is NOT NULL: a null QString would bind as NULL, an empty one as ''.
    query.Bind(2, AsValue.isNull() ? QStringLiteral("") : AsValue);
    query.Bind(3, AsCpt);
    query.Bind(4, AsType);
    query.Step();
}

void TDmDatabase::InsOptItem(const QString &AsKey, bool AbValue, const QString &AsCpt,
                             const QString &AsType)
{
    // Stores the same "1" that the bool readers compare with.
    InsOptItem(AsKey, AbValue ? QStringLiteral("1") : QStringLiteral("0"), AsCpt, AsType);
}

std::vector<TPfmRow> TDmDatabase::QueryPfm()
{
    TSqliteStatement query(FDb, QStringLiteral("SELECT pfm_name, pfm_caption, pfm_caption_en, "
                                               "pfm_bolda, pfm_content, pfm_order FROM perform "
                                               "ORDER BY pfm_order"));
    std::vector<TPfmRow> rows;
    while (query.Step()) {
        TPfmRow row;
        row.sPfmName = query.ColumnText(0);
        row.sPfmCaption = query.ColumnText(1);
        row.sPfmCaptionEn = query.ColumnText(2);
        row.bPfmBold = query.ColumnInt(3) == 1;
        row.sPfmContent = query.ColumnText(4);
        row.fPfmOrder = query.ColumnDouble(5);
        rows.push_back(std::move(row));
    }
    return rows;
}

void TDmDatabase::DefQueryOrders(TOrders &AOrders)
{
    // The rows are fetched before AOrders is cleared, so a failing query leaves the caller's
    // orders as they were.
    const std::vector<TCcpRow> rows = QueryCCP();
    AOrders.Clear();
    for (const TCcpRow &row : rows) {
        if (row.sCmdName.isEmpty())
            continue;
        // Rows of one command are merged: (A, p1), (A, p2), (B, p3) give order A with two
        // parameters and order B with one. Searching by name also works when a command's rows are
        // not adjacent.
        TQueryOrder *order = AOrders.FindQueryCmd(row.sCmdName);
        if (!order) {
            order = AOrders.AddQuery(row.sCmdName);
            order->setSCatg(row.sCmdOwnCategory);
        }
        // The order just added stays, with an empty parameter list.
        if (row.sParamName.isEmpty())
            continue;
        // fParamOrder is not copied; the parameters are added in the query's order instead.
        TOdrParam *param = order->Params().Add();
        param->setSParamName(row.sParamName);
        param->setSParamCaption(row.sParamCaption);
        param->setSParamCaptionEn(row.sParamCaptionEn);
        param->setSParamHint(row.sParamHint);
        param->setSParamType(row.sParamType);
        param->setSParamOptional(row.sParamOptional);
        param->setSParamDef(row.sParamDef);
        param->setSParamOwnCmd(row.sParamOwnCmd);
    }
}

QString TDmDatabase::GetCatgRowName(const QString &AsCatgName)
{
    return QStringLiteral("cxGrid_Catg_") + AsCatgName;
}
