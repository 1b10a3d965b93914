#pragma once
// The shared end of the log: one per log document. Every console that writes into the same
// document writes through the same sink, so lines keep the order in which they were added,
// whichever console or thread added them.

#include "log/uLogTypes.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>

// One log entry as it waits for the document: an optional head line and the message line.
struct TLogEntry
{
    TeLineType LineType = ltHint;
    QString Head; // empty: no head line
    QString Msg;
    QTextCharFormat HeadFmt;
    QTextCharFormat MsgFmt;
};

// Entries are queued (from any thread) and written on the document's thread in one edit block
// per short flush, so a burst of traffic costs one layout pass per flush instead of one per
// line. The log is bounded: once it holds a tenth more than MaxLines() lines, the oldest are
// dropped down to MaxLines() (the view's own maximumBlockCount stays unset: it trims on every
// edit, which costs a view as much again as the appends).
class TLogSink : public QObject
{
    Q_OBJECT
public:
    using TLogTap = std::function<void(const TLogEntry &)>;
    static constexpr std::chrono::milliseconds CFlushInterval{30};
    // Entries written per timer flush; a longer backlog follows in further slices.
    static constexpr std::size_t CMaxFlushEntries = 500;
    static constexpr int CDefMaxLines = 50000; // 25,000 entries with head lines
    // A log holding more lines than this is cleared before the next entry (the long-standing
    // rule); the bound keeps a log far below it, so it applies only to a bound raised to it.
    static constexpr int CMaxLinesLimit = 0xFFFFFF;

    // Owns a document of its own (headless use, tests, command-line front ends).
    explicit TLogSink(QObject *AParent = nullptr);
    // Writes into ADoc (e.g. the document of the view that shows the log), which must live on
    // the sink's thread; if ADoc is destroyed first, the sink writes nothing from then on.
    explicit TLogSink(QTextDocument *ADoc, QObject *AParent = nullptr);
    ~TLogSink() override;

    // Thread-safe: queues one entry and makes sure a flush follows.
    void Post(TLogEntry AEntry);

    // Call on the sink's thread. Writes everything queued now; from another thread it only
    // schedules a flush.
    void Flush();

    QTextDocument *Document() const { return FDoc; }
    int MaxLines() const { return FiMaxLines.load(); }
    void setMaxLines(int AiMaxLines); // clamped to 1..CMaxLinesLimit; applies from the next flush
    // Line count beyond which the whole log is cleared before the next entry is written.
    int ClearAtLines() const { return FiClearAtLines; }
    void setClearAtLines(int AiLines); // clamped to 1..CMaxLinesLimit
    std::chrono::milliseconds FlushInterval() const;
    void setFlushInterval(std::chrono::milliseconds AInterval);
    // Called for every entry, in order, on the sink's thread when it is flushed; lets a
    // front end without a view mirror the log (e.g. to a terminal).
    void setTap(TLogTap ATap);

    // These flush first, so they show everything added so far.
    QString PlainText();
    int LineCount();
    void Clear();
    // Plain text, or HTML with colours when AbPlainText is false. False when the file could
    // not be written; an existing file is then left as it was.
    bool Save2File(const QString &AsFileName, bool AbPlainText = true);

Q_SIGNALS:
    // Lines were written; a view scrolls to its last line on this.
    void linesAppended();

private:
    void init();
    void scheduleFlush();
    void FlushSlice();
    void writeEntries(const std::deque<TLogEntry> &AEntries);
    void trimOldest(QTextCursor &ACursor);

    QPointer<QTextDocument> FDoc;
    QTimer FTimer;
    std::atomic<int> FiMaxLines{CDefMaxLines}; // also read by Post on other threads
    int FiClearAtLines = CMaxLinesLimit;
    TLogTap FTap;

    QMutex FQueueLock; // guards the members below
    std::deque<TLogEntry> FQueue;
    int FiQueuedLines = 0;
    bool FbFlushPosted = false;
};
