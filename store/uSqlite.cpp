/*
 * Opens one SQLite connection, runs SQL over it and turns failures of the open, prepare, bind,
 * step and batch calls into EDatabaseError. A caller opens a TSqliteDb, builds a TSqliteStatement
 * on it, binds the parameters, then reads columns as long as Step returns true. The statement
 * keeps a reference to the database and asks it for error texts, so the TSqliteDb object must
 * outlive its statements.
 */
#include "store/uSqlite.h"

#include <sqlite3.h>

namespace {

std::string ErrorText(const QString &AsMessage, const QString &AsFileName)
{
    if (AsFileName.isEmpty())
        return AsMessage.toStdString();
    return QStringLiteral("%1: \"%2\"").arg(AsMessage, AsFileName).toStdString();
}

} // namespace

EDatabaseError::EDatabaseError(const QString &AsMessage, const QString &AsFileName, int AiCode)
    : std::runtime_error(ErrorText(AsMessage, AsFileName)), FsMessage(AsMessage),
      FsFileName(AsFileName), FiCode(AiCode)
{
}

TSqliteDb::~TSqliteDb()
{
    Close();
}

void TSqliteDb::Open(const QString &AsFileName)
{
    Close();
    sqlite3 *db = nullptr;
    const int iRc = sqlite3_open_v2(AsFileName.toUtf8().constData(), &db,
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (iRc != SQLITE_OK) {
        // The text is copied before the close because it belongs to the handle. A failed open
        // usually still leaves a handle to release, and closing a null one does nothing.
        const QString sMsg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(iRc));
        sqlite3_close(db);
        throw EDatabaseError(QStringLiteral("Unable to open database (%1)").arg(sMsg), AsFileName,
                             iRc);
    }
    FDb = db;
    FsFileName = AsFileName;
    // SQLite reads the file only at the first statement; read the header now so that a file
    // which is no database fails here, named, instead of in some later query.
    try {
        // If Step throws, probe is finalized before the handler runs, so Close finds no statement
        // pending.
        TSqliteStatement probe(*this, QStringLiteral("PRAGMA schema_version"));
        probe.Step();
    } catch (const EDatabaseError &e) {
        Close();
        throw EDatabaseError(QStringLiteral("Unable to open database (%1)").arg(e.Message()),
                             AsFileName, e.ErrorCode());
    }
}

void TSqliteDb::Close()
{
    if (!FDb)
        return;
    // Unlike sqlite3_close, this accepts unfinalized statements: SQLite keeps the connection until
    // the last of them is finalized.
    sqlite3_close_v2(FDb);
    FDb = nullptr;
}

sqlite3 *TSqliteDb::Handle() const
{
    if (!FDb)
        throw EDatabaseError(QStringLiteral("The database is not open"));
    return FDb;
}

void TSqliteDb::RaiseLastError(int AiCode) const
{
    const QString sMsg =
        FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QString::fromUtf8(sqlite3_errstr(AiCode));
    throw EDatabaseError(sMsg, FsFileName, AiCode);
}

void TSqliteDb::ExecBatch(const QString &AsSql)
{
    char *pErr = nullptr;
    const int iRc = sqlite3_exec(Handle(), AsSql.toUtf8().constData(), nullptr, nullptr, &pErr);
    if (iRc == SQLITE_OK)
        return;
    const QString sMsg = pErr ? QString::fromUtf8(pErr) : QString::fromUtf8(sqlite3_errstr(iRc));
    // sMsg is already a copy, so the buffer that sqlite3_exec allocated can go before the throw.
    sqlite3_free(pErr);
    throw EDatabaseError(sMsg, FsFileName, iRc);
}

TSqliteStatement::TSqliteStatement(const TSqliteDb &ADb, const QString &AsSql) : FDb(ADb)
{
    const QByteArray sql = AsSql.toUtf8();
    const int iRc =
        sqlite3_prepare_v2(ADb.Handle(), sql.constData(), int(sql.size()), &FStmt, nullptr);
    // A failed prepare leaves FStmt null, so nothing leaks although the destructor does not run
    // after a throwing constructor.
    if (iRc != SQLITE_OK)
        ADb.RaiseLastError(iRc);
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(FStmt);
}

void TSqliteStatement::Bind(int AiIndex, const QString &AsValue)
{
    const QByteArray value = AsValue.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since value dies when this method returns.
    const int iRc =
        sqlite3_bind_text(FStmt, AiIndex, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    if (iRc != SQLITE_OK)
        FDb.RaiseLastError(iRc);
}

bool TSqliteStatement::Step()
{
    const int iRc = sqlite3_step(FStmt);
    if (iRc == SQLITE_ROW)
        return true;
    if (iRc == SQLITE_DONE)
        return false;
    FDb.RaiseLastError(iRc);
}

QString TSqliteStatement::ColumnText(int AiColumn) const
{
    // Fetch the text before its size: the conversion to UTF-8 settles the byte count. Passing that
    // count also keeps embedded zero characters.
    const auto *pText = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, AiColumn));
    if (!pText)
        return QString();
    return QString::fromUtf8(pText, sqlite3_column_bytes(FStmt, AiColumn));
}

qint64 TSqliteStatement::ColumnInt(int AiColumn) const
{
    return sqlite3_column_int64(FStmt, AiColumn);
}

double TSqliteStatement::ColumnDouble(int AiColumn) const
{
    return sqlite3_column_double(FStmt, AiColumn);
}

bool TSqliteStatement::ColumnIsNull(int AiColumn) const
{
    return sqlite3_column_type(FStmt, AiColumn) == SQLITE_NULL;
}
