#pragma once
// Collects what a console writes into its sink, entry by entry.

#include "log/uLogSink.h"

#include <QStringList>
#include <vector>

struct LogProbe
{
    LogProbe()
    {
        sink.setTap([this](const TLogEntry &AEntry) { entries.push_back(AEntry); });
    }
    // The messages of one kind, after flushing what is queued.
    QStringList messages(TeLineType AType)
    {
        sink.Flush();
        QStringList result;
        for (const TLogEntry &e : entries)
            if (e.LineType == AType)
                result << e.Msg;
        return result;
    }
    TLogSink sink;
    std::vector<TLogEntry> entries;
};
