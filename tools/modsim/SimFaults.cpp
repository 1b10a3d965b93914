/*
 * Reads the options for random delays and fault chances into SimFaults. apply picks the field by
 * key, and toRange or toChance checks the text and stores it only if it is valid.
 */
#include "SimFaults.h"

#include <QStringList>

namespace {

constexpr int kMaxMs = 3600 * 1000;

bool toRange(const QString &key, const QString &value, int *lo, int *hi, QString *error)
{
    // "200-500" gives 200 and 500. A minus sign counts as a separator, so "-5-10" falls into three
    // parts and is refused, as is a lone "300".
    const QStringList parts = value.trimmed().split(QLatin1Char('-'));
    bool okLo = false;
    bool okHi = false;
    const int a = parts.value(0).toInt(&okLo);
    const int b = parts.size() == 2 ? parts[1].toInt(&okHi) : -1;
    if (parts.size() != 2 || !okLo || !okHi || a < 0 || b < a || b > kMaxMs) {
        *error = QStringLiteral("%1 needs MIN-MAX in milliseconds, MIN <= MAX (got \"%2\")")
                     .arg(key, value);
        return false;
    }
    *lo = a;
    *hi = b;
    return true;
}

bool toChance(const QString &key, const QString &value, double *out, QString *error)
{
    bool ok = false;
    const double p = value.trimmed().toDouble(&ok);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!ok || !(p >= 0 && p <= 1)) {
        *error = QStringLiteral("%1 needs a chance from 0 to 1 (got \"%2\")").arg(key, value);
        return false;
    }
    *out = p;
    return true;
}

} // namespace

// A true result with handled false means the key belongs to someone else, and error is left alone.
// A known key with a bad value returns false with handled true.
bool SimFaults::apply(const QString &key, const QString &value, bool *handled, QString *error)
{
    *handled = true;
    if (key == QLatin1String("answer-delay"))
        return toRange(key, value, &delayMinMs, &delayMaxMs, error);
    if (key == QLatin1String("duplicate-delay"))
        return toRange(key, value, &duplicateMinMs, &duplicateMaxMs, error);
    if (key == QLatin1String("duplicate"))
        return toChance(key, value, &duplicate, error);
    if (key == QLatin1String("lose"))
        return toChance(key, value, &lose, error);
    if (key == QLatin1String("stale"))
        return toChance(key, value, &stale, error);
    *handled = false;
    return true;
}
