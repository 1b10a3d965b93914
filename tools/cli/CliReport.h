#pragma once
// Output of vanta-cli: one stable line per item as text, or one JSON document. Results go to
// stdout; messages about the run go to stderr (CliMessage).

#include "tools/cli/CliSession.h"

#include <QString>
#include <QStringList>
#include <vector>

class TOrder;

// One decided (or undecided) order as the output shows it.
struct TCliResult
{
    enum TState
    {
        rsOk,
        rsFailed,   // the module answered something else than OK
        rsTimedOut, // no answer after every resend
        rsSkipped   // never sent: the module had timed out on an earlier command
    };
    TCliModule Module;
    QString sCmd;
    TState State = rsSkipped;
    QString sReply;     // the reply text of a failure
    QString sValues;    // read: the values as one comma list; set: the values sent
    QStringList Names;  // read: parameter names
    QStringList Values; // read: one value per parameter
};

TCliResult ResultOfOrder(const TCliModule &AModule, const TOrder *AOrder);
bool AllOk(const std::vector<TCliResult> &AResults);

// Text: "IP<TAB>MAC<TAB>NAME<TAB>VERSION" per module.
void PrintModules(const std::vector<TCliModule> &AModules, bool AbJson);
// Text: "CMD=v1,v2" or "CMD: FAILED (reply)", "CMD: TIMED OUT", "CMD: SKIPPED".
void PrintReadResults(const TCliModule &AModule, const std::vector<TCliResult> &AResults,
                      bool AbJson);
// Text: "IP<TAB>MAC<TAB>CMD: OK" (or one of the other states, as for read).
void PrintSetResults(const std::vector<TCliResult> &AResults, bool AbJson);
// Text: "IP<TAB>MAC<TAB>received text" per received piece, escaped to one line.
void PrintReplies(const QString &AsSent, const std::vector<std::pair<TCliModule, QString>> &AGot,
                  const std::vector<TCliModule> &ASilent, bool AbJson);

// "vanta-cli: <message>" on stderr.
void CliMessage(const QString &AsMessage);
