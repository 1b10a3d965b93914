#pragma once
// A thin RAII layer over the SQLite 3 C library: one connection, prepared statements with bound
// parameters, and our own exception type for every failure.

#include <QString>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A database failure: SQLite's message, the database file it concerns and SQLite's error code
// (0 for failures found by our own checks). what() names the file when there is one.
class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &AsMessage, const QString &AsFileName = QString(),
                            int AiCode = 0);
    const QString &Message() const { return FsMessage; }
    const QString &FileName() const { return FsFileName; }
    int ErrorCode() const { return FiCode; }

private:
    QString FsMessage;
    QString FsFileName;
    int FiCode;
};

class TSqliteDb
{
public:
    TSqliteDb() = default;
    ~TSqliteDb();
    TSqliteDb(const TSqliteDb &) = delete;
    TSqliteDb &operator=(const TSqliteDb &) = delete;

    // Closes any open file, then opens (or creates) the file and makes sure it is a database.
    void Open(const QString &AsFileName);
    void Close();
    bool IsOpen() const { return FDb != nullptr; }
    const QString &FileName() const { return FsFileName; }

    // Runs several statements separated by semicolons; for fixed SQL of our own only.
    void ExecBatch(const QString &AsSql);

    sqlite3 *Handle() const;
    // Raises the connection's last error for the result code AiCode.
    [[noreturn]] void RaiseLastError(int AiCode) const;

private:
    sqlite3 *FDb = nullptr;
    QString FsFileName;
};

class TSqliteStatement
{
public:
    TSqliteStatement(const TSqliteDb &ADb, const QString &AsSql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement &) = delete;
    TSqliteStatement &operator=(const TSqliteStatement &) = delete;

    // Parameters are numbered from 1.
    void Bind(int AiIndex, const QString &AsValue);
    // Advances to the next row; false when there is none (the statement is done).
    bool Step();

    // Columns are numbered from 0; NULL reads as the empty text, 0 or 0.0.
    QString ColumnText(int AiColumn) const;
    qint64 ColumnInt(int AiColumn) const;
    double ColumnDouble(int AiColumn) const;
    bool ColumnIsNull(int AiColumn) const;

private:
    const TSqliteDb &FDb;
    sqlite3_stmt *FStmt = nullptr;
};
