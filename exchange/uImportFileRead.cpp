/*
 * Reads an import file in a worker thread and delivers its decoded lines in the reader's own
 * thread. Start ends any earlier read and runs ReadImportFileData in a new thread, whose progress
 * and result come back as queued calls. Two guards work together: the shared cancel flag makes the
 * worker stop early, and the read number FiRead drops calls still queued from an older read.
 */
#include "exchange/uImportFileRead.h"

#include "base/uImportDecode.h"
#include "exchange/uParamExport.h"

#include <QFile>
#include <QThread>

namespace {
// One mebibyte. Cancelling is noticed and progress reported once per chunk, so a file of 2.5 MiB
// gives three reports.
constexpr qint64 CChunkBytes = 1 << 20;
}

// False means cancelled and nothing else. A file that cannot be read or decoded returns true with
// sError set, so the caller must check that before using the lines.
bool ReadImportFileData(const QString &AsFileName, const QByteArray &AsLegacyCodePage,
                        const std::atomic<bool> &ACancel,
                        const std::function<void(qint64 AiRead, qint64 AiTotal)> &AProgress,
                        TImportFileData *AData)
{
    AData->sFileName = AsFileName;
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AData->sError =
            QStringLiteral("Cannot read \"%1\": %2").arg(AsFileName, file.errorString());
        return true;
    }
    // Only a size hint: reading goes on to the real end, so a growing file can report more bytes
    // read than the total.
    const qint64 total = file.size();
    QByteArray bytes;
    bytes.reserve(total);
    while (!file.atEnd()) {
        if (ACancel)
            return false;
        const QByteArray chunk = file.read(CChunkBytes);
        if (chunk.isEmpty() && file.error() != QFile::NoError) {
            AData->sError =
                QStringLiteral("Cannot read \"%1\": %2").arg(AsFileName, file.errorString());
            return true;
        }
        // Nothing read and no error: leaving here avoids an endless loop should atEnd() still be
        // false.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        AProgress(bytes.size(), total);
    }
    const TImportText text = DecodeImportBytes(bytes, AsLegacyCodePage);
    // Decoding is not interrupted, so a cancel during it takes effect here.
    if (ACancel)
        return false;
    AData->sEncoding = text.sEncoding;
    if (!text.sError.isEmpty())
        AData->sError = QStringLiteral("Cannot import \"%1\": %2").arg(AsFileName, text.sError);
    else
        AData->Lines = TextToLines(text.sText);
    return !ACancel;
}

TImportFileReader::TImportFileReader(QObject *AParent) : QObject(AParent) {}

TImportFileReader::~TImportFileReader()
{
    Cancel();
}

void TImportFileReader::Cancel()
{
    // The number changes first and the flag is set before Join; otherwise the wait would last
    // until the whole file was read. The caller is blocked until the worker notices the flag.
    ++FiRead; // whatever is still queued from the old read is dropped
    if (FCancel)
        *FCancel = true;
    Join();
}

void TImportFileReader::Join()
{
    if (FThread == nullptr)
        return;
    // A QThread must not be deleted while it runs.
    FThread->wait();
    delete FThread;
    FThread = nullptr;
}

void TImportFileReader::Start(const QString &AsFileName, const QByteArray &AsLegacyCodePage)
{
    Cancel();
    // Taken after Cancel has raised the number. If it is 2 now, calls queued by read 1 no longer
    // match FiRead.
    const quint64 read = FiRead;
    // The worker holds its own share of the flag, so it stays valid when FCancel is later
    // replaced.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    FCancel = cancel;
    // The worker posts to this object only; the destructor joins it first, so a post never
    // reaches a destroyed reader.
    FThread = QThread::create([this, AsFileName, AsLegacyCodePage, cancel, read] {
        // Runs in the worker and only posts; the number is compared later, in the reader's thread.
        const auto progress = [this, read](qint64 AiRead, qint64 AiTotal) {
            QMetaObject::invokeMethod(
                this,
                [this, read, AiRead, AiTotal] {
                    if (read == FiRead)
                        Q_EMIT Progress(AiRead, AiTotal);
                },
                Qt::QueuedConnection);
        };
        TImportFileData data;
        if (!ReadImportFileData(AsFileName, AsLegacyCodePage, *cancel, progress, &data))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, read, data] {
                if (read != FiRead)
                    return;
                // The worker posts this call as its last step, so the wait is short. Joining
                // before the signal lets a slot call Start again at once.
                Join();
                Q_EMIT Finished(data);
            },
            Qt::QueuedConnection);
    });
    FThread->start();
}
