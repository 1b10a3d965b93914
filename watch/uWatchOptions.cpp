/*
 * Turns a number with an optional unit into milliseconds; text that does not match leaves the
 * output untouched.
 */
#include "watch/uWatchOptions.h"

#include <QRegularExpression>

bool ParseWatchDuration(const QString &AsText, qint64 &AiMs)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})(ms|s|m|h|d)?$"));
    const auto m = form.match(AsText.trimmed());
    if (!m.hasMatch())
        return false;
    const qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    qint64 scale = 1000;
    if (unit == QLatin1String("ms"))
        scale = 1;
    else if (unit == QLatin1String("m"))
        scale = 60 * 1000;
    else if (unit == QLatin1String("h"))
        scale = 3600 * 1000;
    else if (unit == QLatin1String("d"))
        scale = 86400 * 1000;
    // Nine digits at most keep the product in range: 999999999 days are about 8.6e16 ms, far below
    // the qint64 limit.
    AiMs = n * scale;
    return AiMs > 0;
}
