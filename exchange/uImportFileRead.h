#pragma once
// Reads and decodes an import file on a worker thread, so that a large file never freezes the
// window; progress and the result come back on the thread that started the read.

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

struct TImportFileData
{
    QString sFileName;
    QStringList Lines;
    QByteArray sEncoding;
    QString sError; // not empty: the file was not read; the message names it
};

class TImportFileReader : public QObject
{
    Q_OBJECT

public:
    explicit TImportFileReader(QObject *AParent = nullptr);
    // Stops a read going on and waits for its thread.
    ~TImportFileReader() override;

    // Starts reading, dropping a read going on (its result is never reported).
    void Start(const QString &AsFileName, const QByteArray &AsLegacyCodePage);
    void Cancel();
    bool IsReading() const { return FThread != nullptr; }

Q_SIGNALS:
    void Progress(qint64 AiRead, qint64 AiTotal);
    void Finished(const TImportFileData &AData);

private:
    void Join();

    QThread *FThread = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancel;
    quint64 FiRead = 0; // the number of the read whose results count
};

// The worker's part, callable on any thread: false when ACancel was set meanwhile.
bool ReadImportFileData(const QString &AsFileName, const QByteArray &AsLegacyCodePage,
                        const std::atomic<bool> &ACancel,
                        const std::function<void(qint64 AiRead, qint64 AiTotal)> &AProgress,
                        TImportFileData *AData);
