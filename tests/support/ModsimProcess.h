#pragma once
// Runs the module simulator as a child process for a test and ends it again.

#include "ChildProcess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One save a simulated module received, from its truth dump.
struct ModsimWrite
{
    QString cmd;
    QByteArray values; // as received
    QByteArray answer; // "+OK" or "+ERR=n", before any hostile fault
};

// What one simulated module holds, from its truth dump. Texts from the wire are bytes.
struct ModsimTruth
{
    int number = 0;
    QString ip;
    QString mac;
    QByteArray name;
    QString version;
    QMap<QString, QByteArray> answers; // command word -> the answer line a query gets now
    QList<ModsimWrite> writes;         // in the order received
};

class ModsimProcess
{
public:
    // Starts modsim with the arguments (plus "--db" of a missing file unless one is given) and
    // waits for its ready line. False when it exited or did not get ready in time.
    // A wrapper (e.g. NetnsPair::Exec(ns)) runs modsim inside it; it must exec modsim so that
    // the process ended by stop() is modsim itself.
    bool start(const QStringList &arguments, const QStringList &wrapper = {});
    // Runs modsim to its end (for option errors); returns its exit code, -1 on a time-out.
    int run(const QStringList &arguments, QString *stderrText);
    // SIGTERM, then waits; true when it ended by itself with exit code 0.
    bool stop();

    // Asks for the truth dump (SIGUSR1; start() must have had "--dump FILE") and waits until
    // the file has been replaced. False when it was not within the time.
    bool requestDump(int timeoutMs = 10000);
    // The dump file given to start(); empty without one.
    QString dumpPath() const { return FDumpPath; }
    // Reads a truth dump; false with the reason when it is missing or malformed.
    static bool readDump(const QString &path, QList<ModsimTruth> *modules, QString *error);
    // The bytes a dump text stands for ("\xHH" a byte, "\\" a backslash).
    static QByteArray fromDumpText(const QString &text);

    QString readyLine() const { return FReady; }
    QString errors();
    qint64 pid() const { return FProcess.Pid(); }

    static QString program();

private:
    QStringList withDb(const QStringList &arguments) const;

    TChildProcess FProcess;
    QString FReady;
    QString FDumpPath;
};
