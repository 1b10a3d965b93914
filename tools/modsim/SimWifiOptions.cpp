/*
 * Turns one key and its text value into a field of SimWifiOptions. The numeric keys share one
 * range check, while the version and the upgrade outcome are parsed in place. A rejected value
 * leaves its field as it was and fills the error text, and an unknown key is reported through
 * handled instead of as an error.
 */
#include "SimWifiOptions.h"

namespace {

bool toNumber(const QString &key, const QString &value, int lo, int hi, int *out, QString *error)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < lo || n > hi) {
        *error = QStringLiteral("%1 needs a whole number from %2 to %3 (got \"%4\")")
                     .arg(key)
                     .arg(lo)
                     .arg(hi)
                     .arg(value);
        return false;
    }
    *out = n;
    return true;
}

} // namespace

// The result alone does not tell whether the key was taken: an unknown key also returns true, with
// *handled false and *error untouched.
bool SimWifiOptions::apply(const QString &key, const QString &value, bool *handled, QString *error)
{
    *handled = true;
    if (key == QLatin1String("scan-pieces"))
        return toNumber(key, value, 1, 64, &scanPieces, error);
    if (key == QLatin1String("restart-ms"))
        return toNumber(key, value, 0, 600000, &restartMs, error);
    if (key == QLatin1String("upg-rate"))
        return toNumber(key, value, 0, 1 << 30, &upgRate, error);
    if (key == QLatin1String("upg-version")) {
        // A blank value is refused, so this key cannot set the field back to empty, which stands
        // for keeping the old version.
        if (value.trimmed().isEmpty() || value.contains(QLatin1Char(','))) {
            *error = QStringLiteral("upg-version needs a version without a comma");
            return false;
        }
        upgVersion = value.trimmed();
        return true;
    }
    if (key == QLatin1String("upg")) {
        static const QHash<QString, Upgrade> kinds = {{QStringLiteral("ok"), Upgrade::Ok},
                                                      {QStringLiteral("err"), Upgrade::Err},
                                                      {QStringLiteral("failed"), Upgrade::Failed},
                                                      {QStringLiteral("stall"), Upgrade::Stall}};
        // Case and outer spaces do not matter, so " Stall " selects Stall.
        const auto it = kinds.constFind(value.trimmed().toLower());
        if (it == kinds.constEnd()) {
            *error = QStringLiteral("upg must be ok, err, failed or stall (got \"%1\")").arg(value);
            return false;
        }
        upgrade = it.value();
        return true;
    }
    *handled = false;
    return true;
}
