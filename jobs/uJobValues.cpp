#include "jobs/uJobValues.h"

#include "base/uWireText.h"
#include "log/uLogMask.h"
#include "model/uParam.h"

namespace {

// The text of a field the module wrote in double quotes (a doubled quote inside is one quote);
// any other field as it is, blanks included: a blank the module holds is part of its value.
QString Unquoted(const QString &AsField)
{
    const QLatin1Char quote('"');
    if (AsField.size() < 2 || !AsField.startsWith(quote) || !AsField.endsWith(quote))
        return AsField;
    QString text;
    for (int i = 1; i < AsField.size() - 1; ++i) {
        if (AsField[i] != quote) {
            text += AsField[i];
            continue;
        }
        if (i + 1 >= AsField.size() - 1 || AsField[i + 1] != quote)
            return AsField; // a lone quote inside: not one quoted field
        text += quote;
        ++i;
    }
    return text;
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
        // A field runs to the next comma outside double quotes; nothing in it is dropped.
        const int start = i;
        bool quoted = false;
        for (; i < n && (quoted || AsValues[i] != QLatin1Char(',')); ++i)
            if (AsValues[i] == QLatin1Char('"'))
                quoted = !quoted;
        fields << Unquoted(AsValues.mid(start, i - start));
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
