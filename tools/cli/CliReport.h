#pragma once
// Output of vanta-cli: one stable line per item as text, or one JSON document. Every command
// fills one report and prints it once at the end, also when nothing matched, the run could not
// start or a signal cut it short, so a script always gets a document. Results go to stdout;
// messages about the run go to stderr (CliMessage).

#include "tools/cli/CliSession.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

class TOrder;

// One result: a command of a module (read, set), or a module (the other commands).
struct TCliResult
{
    enum TState
    {
        rsOk,
        rsFailed,     // the module answered something else than OK, or the work failed
        rsTimedOut,   // no answer after every resend (or within the wait)
        rsSkipped,    // never sent: the module had timed out on an earlier command
        rsNotStarted, // the work for this module could not begin
        rsInterrupted // a signal ended the run before this result was decided
    };
    TCliModule Module;
    QString sCmd; // read, set: the command word; empty otherwise
    TState State = rsSkipped;
    QString sReply;     // what the module answered (lossless, see RenderReceived)
    QString sDetail;    // why, when it did not succeed (and not the module's own words)
    QString sValues;    // read: the values as one comma list; set: the values sent
    QStringList Names;  // read: parameter names
    QStringList Values; // read: one value per parameter
    QStringList Lines;  // send: each piece received, on one line of text
    QJsonObject Extra;  // further fields of the command's JSON result
    QDateTime Started;  // upgrades: when the work on this module began and ended
    QDateTime Finished;
};

struct TCliReport
{
    QString sCommand; // "search", "read", ...
    QString sMessage; // why the run stopped early (nothing matched, no port, ...)
    bool bNotFound = false;
    bool bRefused = false; // the command line was refused (exit status 2)
    bool bInterrupted = false;
    QString sSent; // send: the bytes sent, rendered as received text is
    std::vector<TCliResult> Results;
};

TCliResult ResultOfOrder(const TCliModule &AModule, const TOrder *AOrder);
bool AllOk(const std::vector<TCliResult> &AResults);
QString StateWord(TCliResult::TState AState);
// "ok" when there are results and all are ok; else refused, interrupted, not-found or failed.
QString OverallStatus(const TCliReport &AReport);

// The report on stdout, as text or JSON. False when stdout could not take it.
bool PrintReport(const TCliReport &AReport, bool AbJson);

// Received bytes as wire text that loses nothing, read as the system encoding (UTF-8) whatever
// the line, as a terminal shows text. AbOneLine also writes control characters as \r, \n, \t,
// \xHH.
QString RenderReceived(const QByteArray &ABytes, bool AbOneLine);

// "vanta-cli: <message>" on stderr.
void CliMessage(const QString &AsMessage);
// Writes the bytes to stdout; false when stdout could not take them (also for later writes).
bool WriteStdout(const QByteArray &ABytes);
// False once a write to stdout failed (a full disk, a closed stdout).
bool StdoutOk();
