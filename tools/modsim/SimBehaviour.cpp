/*
 * Turns one option at a time, a key and its value, into fields of SimBehaviour. apply tries its
 * own keys first, then offers the key to wifi and, if that does not take it, to faults; a key that
 * none of them takes is an error. Calls add up to one configuration: the word sets grow, while a
 * later number or text replaces an earlier one.
 */
#include "SimBehaviour.h"

#include <QByteArray>
#include <QHostAddress>

namespace {

bool toCount(const QString &key, const QString &value, int *out, QString *error)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < 0 || n > 3600 * 1000) {
        *error = QStringLiteral("%1 needs a whole number from 0 (got \"%2\")").arg(key, value);
        return false;
    }
    *out = n;
    return true;
}

// Tests for null, not for empty, so a value that is present but empty is refused as well.
bool noValue(const QString &key, const QString &value, bool *flag, QString *error)
{
    if (!value.isNull()) {
        *error = QStringLiteral("%1 takes no value").arg(key);
        return false;
    }
    *flag = true;
    return true;
}

} // namespace

bool SimBehaviour::apply(const QString &key, const QString &value, QString *error)
{
    if (key == QLatin1String("echo"))
        return noValue(key, value, &echo, error);
    if (key == QLatin1String("split"))
        return noValue(key, value, &split, error);
    if (key == QLatin1String("error-all"))
        return noValue(key, value, &errorAll, error);
    if (key == QLatin1String("name-first"))
        return noValue(key, value, &nameFirst, error);
    if (key == QLatin1String("bare-values"))
        return noValue(key, value, &bareValues, error);
    if (key == QLatin1String("silent")) {
        // Being silent is silentAfter at 0, so there is no flag of its own to set; noValue gets a
        // throwaway one.
        bool unused = false;
        silentAfter = 0;
        return noValue(key, value, &unused, error);
    }
    if (key == QLatin1String("silent-after"))
        return toCount(key, value, &silentAfter, error);
    if (key == QLatin1String("delay"))
        return toCount(key, value, &delayMs, error);
    if (key == QLatin1String("error") || key == QLatin1String("forget") ||
        key == QLatin1String("refuse")) {
        const QString word = value.trimmed().toUpper();
        if (word.isEmpty()) {
            *error = QStringLiteral("%1 needs a command word").arg(key);
            return false;
        }
        QSet<QString> &words = key == QLatin1String("error")    ? errorCmds
                               : key == QLatin1String("forget") ? forgets
                                                                : refusals;
        // "ver" and "at+ver" both end up as "VER".
        words.insert(word.startsWith(QLatin1String("AT+")) ? word.mid(3) : word);
        return true;
    }
    if (key == QLatin1String("said-ip")) {
        // Text that does not parse has no IPv4 protocol either, so this one test refuses both
        // garbage and IPv6.
        if (QHostAddress(value.trimmed()).protocol() != QAbstractSocket::IPv4Protocol) {
            *error = QStringLiteral("said-ip needs an IPv4 address (got \"%1\")").arg(value);
            return false;
        }
        saidIp = value.trimmed();
        return true;
    }
    if (key == QLatin1String("mac")) {
        const QString hex = QString(value).remove(QLatin1Char(':')).trimmed().toUpper();
        // fromHex skips characters that are not hex digits, so a bad digit shows up only when the
        // bytes are turned back into text: "02A5C000000G" has the right length but comes back
        // different.
        if (hex.size() != 12 ||
            QByteArray::fromHex(hex.toLatin1()).toHex().toUpper() != hex.toLatin1()) {
            *error = QStringLiteral("mac needs 12 hexadecimal digits (got \"%1\")").arg(value);
            return false;
        }
        mac = hex;
        return true;
    }
    bool handled = false;
    if (!wifi.apply(key, value, &handled, error))
        return false;
    if (handled)
        return true;
    if (!faults.apply(key, value, &handled, error))
        return false;
    if (handled)
        return true;
    *error = QStringLiteral("unknown module option \"%1\"").arg(key);
    return false;
}
