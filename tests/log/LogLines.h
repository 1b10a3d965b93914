#pragma once
// The lines a log sink's document holds, after flushing what is queued.

#include "log/uLogSink.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

inline QStringList Lines(TLogSink &ASink)
{
    ASink.Flush();
    QStringList lines;
    if (ASink.Document()->isEmpty())
        return lines;
    for (QTextBlock b = ASink.Document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}
