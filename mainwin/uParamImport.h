#pragma once
// Import of an AT command file: reading it in whatever encoding it was saved, and sending its
// lines one by one, at the send interval, to every selected module.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The ".txt" files of a folder as the file box lists them: "./" + name, sorted.
QStringList ImportFileList(const QString &AsFolder);

// The file's lines: UTF-16 or UTF-8 with or without byte-order mark, else the legacy code page.
// False with a message naming the file when it cannot be read.
bool ReadImportFile(const QString &AsFileName, const QByteArray &AsLegacyCodePage,
                    QStringList *ALines, QString *AsError);

// Sends lines at an interval; the wait keeps the event loop running, so the window stays usable
// and the user can stop the run.
class TImportRunner : public QObject
{
    Q_OBJECT

public:
    using TSendFn = std::function<void(const QString &AsText)>;
    using TWaitFn = std::function<void(int AiMs)>;

    // ASend gets each line followed by CR LF; AWait defaults to DelayMs.
    explicit TImportRunner(TSendFn ASend, TWaitFn AWait = {}, QObject *AParent = nullptr);

    // Sends every line, empty ones too, each followed by one wait. False at once, sending
    // nothing, while a run is going on. Returns when the run ended or was stopped.
    bool Run(const QStringList &ALines, int AiIntervalMs);
    void Stop() { FbStop = true; }
    bool IsRunning() const { return FbRunning; }

Q_SIGNALS:
    void Progress(int AiLine, int AiCount); // after line AiLine (1-based) went out
    void Finished(bool AbStopped);

private:
    TSendFn FSend;
    TWaitFn FWait;
    bool FbRunning = false;
    bool FbStop = false;
};
