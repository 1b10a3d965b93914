#pragma once
// The simulator's only log: lines on stderr, traffic shown with escapes.

#include "SimText.h"

#include <QString>
#include <cstdio>

inline void simLog(const QString &line)
{
    std::fprintf(stderr, "modsim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

inline void simLogTraffic(const QString &from, const QString &to, const QByteArray &bytes)
{
    simLog(QStringLiteral("%1 -> %2 \"%3\"").arg(from, to, SimText::escaped(bytes)));
}
