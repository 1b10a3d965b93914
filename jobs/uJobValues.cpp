#include "jobs/uJobValues.h"

#include "base/uWireText.h"
#include "log/uLogMask.h"
#include "model/uParam.h"

namespace {

bool IsBlank(QChar AChar)
{
    return AChar.unicode() >= 1 && AChar.unicode() <= 32;
}

// A field typed "Caf\xe9" and the module's "Caf\xE9" are the same bytes on the wire.
bool SameBytes(const QString &AsA, const QString &AsB)
{
    return AsA == AsB || TextToWire(AsA, TWireCodec::System) == TextToWire(AsB, TWireCodec::System);
}

} // namespace

QStringList SplitModuleValues(const QString &AsValues)
{
    QStringList fields;
    const int n = int(AsValues.size());
    int i = 0;
    while (true) {
        while (i < n && IsBlank(AsValues[i]))
            ++i;
        QString field;
        if (i < n && AsValues[i] == QLatin1Char('"')) {
            for (++i; i < n; ++i) {
                if (AsValues[i] != QLatin1Char('"')) {
                    field += AsValues[i];
                } else if (i + 1 < n && AsValues[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            while (i < n && AsValues[i] != QLatin1Char(','))
                ++i;
        } else {
            const int start = i;
            while (i < n && AsValues[i] != QLatin1Char(','))
                ++i;
            field = AsValues.mid(start, i - start).trimmed();
        }
        fields << field;
        if (i >= n)
            break;
        ++i;
    }
    return fields;
}

bool SameModuleValues(const QString &AsA, const QString &AsB, const QList<bool> &AChoiceFields)
{
    const QStringList a = SplitModuleValues(AsA);
    const QStringList b = SplitModuleValues(AsB);
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (AChoiceFields.value(i) ? a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0
                                   : !SameBytes(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

bool ValuesOfQueryReply(const QString &AsReply, QString &AsValues)
{
    const QString prefix = QStringLiteral("+OK=");
    const int at = int(AsReply.indexOf(prefix, 0, Qt::CaseInsensitive));
    if (at < 0)
        return false;
    AsValues = AsReply.mid(at + prefix.size());
    return true;
}

QString ShownValues(const QString &AsCmd, const QString &AsValues)
{
    const QString head = QStringLiteral("AT+") + AsCmd + QLatin1Char('=');
    const QString masked = QString::fromUtf8(MaskSecrets((head + AsValues).toUtf8()));
    return masked.startsWith(head) ? masked.mid(head.size()) : masked;
}

QString ShownReply(const QString &AsCmd, const QString &AsReply)
{
    QString values;
    if (!ValuesOfQueryReply(AsReply, values))
        return AsReply;
    return AsReply.left(AsReply.size() - values.size()) + ShownValues(AsCmd, values);
}
