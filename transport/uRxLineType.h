#pragma once
// The log kind of bytes a module sent: an error reply is shown as a failure.

#include "log/uLogTypes.h"

#include <QByteArray>
#include <QByteArrayView>

// ltRxErr when a line of AData (lines end in CR or LF) begins with "ERR" or "+ERR" in any
// letter case, as a module's error reply does ("+ERR=-2"); ltRxOk otherwise. Every line counts:
// with echo on, a reply follows the echoed command in the same piece of data.
inline TeLineType RxLineType(const QByteArray &AData)
{
    const auto isErr = [](QByteArrayView ALine) {
        if (ALine.startsWith('+'))
            ALine = ALine.sliced(1);
        return ALine.size() >= 3 && qstrnicmp(ALine.data(), "ERR", 3) == 0;
    };
    qsizetype iStart = 0;
    for (qsizetype i = 0; i <= AData.size(); ++i) {
        if (i == AData.size() || AData.at(i) == '\r' || AData.at(i) == '\n') {
            if (isErr(QByteArrayView(AData).sliced(iStart, i - iStart)))
                return ltRxErr;
            iStart = i + 1;
        }
    }
    return ltRxOk;
}
