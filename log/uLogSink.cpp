#include "log/uLogSink.h"

#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>

namespace {

int LinesOf(const TLogEntry &AEntry)
{
    return AEntry.Head.isEmpty() ? 1 : 2;
}

} // namespace

TLogSink::TLogSink(QObject *AParent) : QObject(AParent), FDoc(new QTextDocument(this)), FTimer(this)
{
    init();
}

TLogSink::TLogSink(QTextDocument *ADoc, QObject *AParent)
    : QObject(AParent), FDoc(ADoc), FTimer(this)
{
    init();
}

void TLogSink::init()
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(CFlushInterval);
    connect(&FTimer, &QTimer::timeout, this, &TLogSink::FlushSlice);
    if (FDoc) {
        // A log has no undo; the undo stack would otherwise grow with every line.
        FDoc->setUndoRedoEnabled(false);
    }
}

TLogSink::~TLogSink()
{
    // Lines added just before shutdown still reach the document.
    std::deque<TLogEntry> rest;
    {
        QMutexLocker lock(&FQueueLock);
        rest.swap(FQueue);
    }
    writeEntries(rest);
}

void TLogSink::Post(TLogEntry AEntry)
{
    bool bStartFlush = false;
    {
        QMutexLocker lock(&FQueueLock);
        FiQueuedLines += LinesOf(AEntry);
        FQueue.push_back(std::move(AEntry));
        // What the bound would drop right after writing is dropped here already, so a UI
        // thread that falls behind a writer thread does not pile up memory in the queue.
        const int iMax = FiMaxLines.load();
        while (FQueue.size() > 1 && FiQueuedLines - LinesOf(FQueue.front()) >= iMax) {
            FiQueuedLines -= LinesOf(FQueue.front());
            FQueue.pop_front();
        }
        if (!FbFlushPosted) {
            FbFlushPosted = true;
            bStartFlush = true;
        }
    }
    if (bStartFlush)
        scheduleFlush();
}

void TLogSink::scheduleFlush()
{
    if (QThread::currentThread() == thread()) {
        if (!FTimer.isActive())
            FTimer.start();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!FTimer.isActive())
                FTimer.start();
        },
        Qt::QueuedConnection);
}

void TLogSink::Flush()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &TLogSink::Flush, Qt::QueuedConnection);
        return;
    }
    FTimer.stop();
    std::deque<TLogEntry> entries;
    {
        QMutexLocker lock(&FQueueLock);
        entries.swap(FQueue);
        FiQueuedLines = 0;
        FbFlushPosted = false;
    }
    if (entries.empty())
        return;
    writeEntries(entries);
    if (FTap) {
        for (const TLogEntry &entry : entries)
            FTap(entry);
    }
    Q_EMIT linesAppended();
}

void TLogSink::FlushSlice()
{
    // A burst (a writer thread far ahead of the view) is written in slices with the event loop
    // running between them, so the window never freezes for the whole backlog at once.
    std::deque<TLogEntry> entries;
    bool bMore = false;
    {
        QMutexLocker lock(&FQueueLock);
        if (FQueue.size() <= CMaxFlushEntries) {
            entries.swap(FQueue);
            FiQueuedLines = 0;
            FbFlushPosted = false;
        } else {
            for (std::size_t i = 0; i < CMaxFlushEntries; ++i) {
                FiQueuedLines -= LinesOf(FQueue.front());
                entries.push_back(std::move(FQueue.front()));
                FQueue.pop_front();
            }
            bMore = true;
        }
    }
    if (bMore)
        QMetaObject::invokeMethod(this, &TLogSink::FlushSlice, Qt::QueuedConnection);
    if (entries.empty())
        return;
    writeEntries(entries);
    if (FTap) {
        for (const TLogEntry &entry : entries)
            FTap(entry);
    }
    Q_EMIT linesAppended();
}

void TLogSink::writeEntries(const std::deque<TLogEntry> &AEntries)
{
    if (!FDoc || AEntries.empty())
        return;
    // A failure while writing loses at most the rest of this batch; the log never takes the
    // program down.
    try {
        QTextCursor cursor(FDoc);
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        bool bFirst = FDoc->isEmpty();
        auto appendLine = [&](const QString &AsText, const QTextCharFormat &AFmt) {
            if (bFirst) {
                cursor.setBlockCharFormat(AFmt);
                bFirst = false;
            } else {
                cursor.insertBlock(QTextBlockFormat(), AFmt);
            }
            cursor.insertText(AsText, AFmt);
        };
        for (const TLogEntry &entry : AEntries) {
            if (FDoc->blockCount() > FiClearAtLines) {
                cursor.select(QTextCursor::Document);
                cursor.removeSelectedText();
                bFirst = true;
            }
            if (!entry.Head.isEmpty())
                appendLine(entry.Head, entry.HeadFmt);
            appendLine(entry.Msg, entry.MsgFmt);
        }
        trimOldest(cursor);
        cursor.endEditBlock();
    } catch (...) {
    }
}

void TLogSink::trimOldest(QTextCursor &ACursor)
{
    // Removing lines from the top makes a view re-lay out its first lines, so the log trims
    // in steps of a tenth of its bound rather than on every flush.
    const int iMax = FiMaxLines.load();
    const int iExcess = FDoc->blockCount() - iMax;
    if (iExcess <= 0 || iExcess < iMax / 10)
        return;
    ACursor.setPosition(0);
    ACursor.setPosition(FDoc->findBlockByNumber(iExcess).position(), QTextCursor::KeepAnchor);
    ACursor.removeSelectedText();
    ACursor.movePosition(QTextCursor::End);
}

void TLogSink::setMaxLines(int AiMaxLines)
{
    FiMaxLines = std::clamp(AiMaxLines, 1, CMaxLinesLimit);
}

void TLogSink::setClearAtLines(int AiLines)
{
    FiClearAtLines = std::clamp(AiLines, 1, CMaxLinesLimit);
}

std::chrono::milliseconds TLogSink::FlushInterval() const
{
    return FTimer.intervalAsDuration();
}

void TLogSink::setFlushInterval(std::chrono::milliseconds AInterval)
{
    FTimer.setInterval(AInterval);
}

void TLogSink::setTap(TLogTap ATap)
{
    FTap = std::move(ATap);
}

QString TLogSink::PlainText()
{
    Flush();
    return FDoc ? FDoc->toPlainText() : QString();
}

int TLogSink::LineCount()
{
    Flush();
    return FDoc && !FDoc->isEmpty() ? FDoc->blockCount() : 0;
}

void TLogSink::Clear()
{
    {
        QMutexLocker lock(&FQueueLock);
        FQueue.clear();
        FiQueuedLines = 0;
    }
    if (FDoc)
        FDoc->clear();
}

bool TLogSink::Save2File(const QString &AsFileName, bool AbPlainText)
{
    Flush();
    if (!FDoc)
        return false;
    const QString sText = AbPlainText ? FDoc->toPlainText() : FDoc->toHtml();
    QSaveFile file(AsFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = sText.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
