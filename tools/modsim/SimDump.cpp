#include "SimDump.h"

#include "SimModule.h"

#include <QSaveFile>

namespace {

// A wire text (one character per byte) as a JSON string: bytes beyond ASCII and the backslash
// in the lossless form of the dump, controls as JSON escapes. The result is plain ASCII.
QByteArray jsonText(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c == '\\')
            out += "\\\\\\\\"; // the value's "\\"
        else if (c >= 0x80)
            out += "\\\\x" + QByteArray::number(c & 0xFF, 16).rightJustified(2, '0').toUpper();
        else if (c == '"')
            out += "\\\"";
        else if (c < 0x20 || c == 0x7F)
            out += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            out += char(c);
    }
    return out + '"';
}

QByteArray member(const char *key, const QByteArray &value)
{
    return '"' + QByteArray(key) + "\":" + value;
}

QByteArray moduleJson(SimModule &module)
{
    const SimIdentity &id = module.identity();
    QByteArrayList answers;
    for (const QString &word : module.heldWords())
        answers << jsonText(word) + ':' + jsonText(module.heldAnswer(word));
    QByteArrayList writes;
    for (const SimWrite &w : module.writes())
        writes << '{' +
                      QByteArrayList{member("cmd", jsonText(w.key)),
                                     member("values", jsonText(w.values)),
                                     member("answer", jsonText(w.answer))}
                          .join(',') +
                      '}';
    return '{' +
           QByteArrayList{member("number", QByteArray::number(id.number)),
                          member("ip", jsonText(id.ip)),
                          member("mac", jsonText(id.mac)),
                          member("name", jsonText(id.name)),
                          member("version", jsonText(module.version())),
                          member("answers", '{' + answers.join(',') + '}'),
                          member("writes", '[' + writes.join(',') + ']')}
               .join(',') +
           '}';
}

} // namespace

namespace SimDump {

QByteArray toJson(const QList<SimModule *> &modules)
{
    QByteArrayList items;
    for (SimModule *module : modules)
        items << moduleJson(*module);
    // One module a line, so a person can read and diff it too.
    return "{\"modules\":[\n" + items.join(",\n") + "\n]}\n";
}

bool write(const QString &path, const QList<SimModule *> &modules, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(modules)) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write the dump %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace SimDump
