#pragma once
// Collects what a console writes into its sink, entry by entry. Header only: a test that uses
// it links vanta_log itself.

#include "log/uLogSink.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <vector>

struct LogProbe
{
    LogProbe()
    {
        sink.setTap([this](const TLogEntry &AEntry) { entries.push_back(AEntry); });
    }
    LogProbe(const LogProbe &) = delete;
    LogProbe &operator=(const LogProbe &) = delete;

    // Every entry so far, after flushing what is queued.
    const std::vector<TLogEntry> &all()
    {
        sink.Flush();
        return entries;
    }
    // The messages of one kind.
    QStringList messages(TeLineType AType)
    {
        QStringList result;
        for (const TLogEntry &e : all())
            if (e.LineType == AType)
                result << e.Msg;
        return result;
    }
    // Entries of that kind whose message contains AsMsg and whose head contains AsHead.
    int count(TeLineType AType, const QString &AsMsg, const QString &AsHead = {})
    {
        int n = 0;
        for (const TLogEntry &e : all())
            n += e.LineType == AType && e.Msg.contains(AsMsg) && e.Head.contains(AsHead) ? 1 : 0;
        return n;
    }
    // All entries as text, for failure messages.
    QString text()
    {
        QString result;
        for (const TLogEntry &e : all())
            result += e.Head + QLatin1Char(' ') + e.Msg + QLatin1Char('\n');
        return result;
    }
    // The lines a sink's document shows, after flushing what is queued.
    static QStringList documentLines(TLogSink &ASink)
    {
        ASink.Flush();
        QStringList lines;
        if (ASink.Document()->isEmpty())
            return lines;
        for (QTextBlock b = ASink.Document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }

    TLogSink sink;
    std::vector<TLogEntry> entries;
};
