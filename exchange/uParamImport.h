#pragma once
// Import of an AT command file: reading it in whatever encoding it was saved, and sending its
// lines one by one, at the send interval, to every selected module.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The ".txt" files of a folder as the file box lists them: "./" + name, sorted.
QStringList ImportFileList(const QString &AsFolder);

// What a run did, counted as it went.
struct TImportTally
{
    int iCount = 0;      // lines of the run
    int iDone = 0;       // lines handled so far, sent or not
    int iSent = 0;       // lines that reached at least one module
    int iFailed = 0;     // lines that reached none (no transport, nothing selected)
    int iMinModules = 0; // modules a sent line reached, fewest and most
    int iMaxModules = 0;
    bool bStopped = false;
};

// "n lines sent to m modules, f failed", led by "stopped at line k of n: " for a stopped run.
QString ImportSummary(const TImportTally &ATally);

// Sends lines at an interval; the wait keeps the event loop running, so the window stays usable
// and the user can stop the run.
class TImportRunner : public QObject
{
    Q_OBJECT

public:
    // Sends the text to every selected module; returns how many it went to.
    using TSendFn = std::function<int(const QString &AsText)>;
    // Waits; false when the wait was cut short because the application quits.
    using TWaitFn = std::function<bool(int AiMs)>;

    // ASend gets each line followed by CR LF; AWait defaults to DelayMs.
    explicit TImportRunner(TSendFn ASend, TWaitFn AWait = {}, QObject *AParent = nullptr);

    // Sends every line, empty ones too, each followed by one wait. False at once, sending
    // nothing, while a run is going on. Returns when the run ended, was stopped, or the
    // application began to quit (which stops it too).
    bool Run(const QStringList &ALines, int AiIntervalMs);
    void Stop() { FbStop = true; }
    bool IsRunning() const { return FbRunning; }
    const TImportTally &Tally() const { return FTally; }

Q_SIGNALS:
    void Progress(int AiLine, int AiCount); // after line AiLine (1-based) went out
    void Finished(bool AbStopped);

private:
    TSendFn FSend;
    TWaitFn FWait;
    TImportTally FTally;
    bool FbRunning = false;
    bool FbStop = false;
};
