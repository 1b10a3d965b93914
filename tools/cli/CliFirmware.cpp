/*
 * Turns a firmware path into a go-ahead or one sentence saying why the upgrade cannot start. The
 * tests form a single else-if chain, so the first problem found is the one reported and later
 * tests can rely on earlier ones. The size of the tag matters for Ethernet alone, the file name
 * for Wi-Fi alone.
 */
#include "tools/cli/CliFirmware.h"

#include "base/uWireText.h"
#include "fwup/bootp.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The file name goes into "AT+HTTPUPG=ip:port,NAME": a comma or quote would split or end the
// field, anything beyond ASCII would arrive changed.
QString NameProblem(const QString &AsName)
{
    const QString unsendable = UnsendableChars(AsName, TWireCodec::Ascii);
    if (!unsendable.isEmpty())
        return QStringLiteral("its name holds characters the module's line cannot carry: %1")
            .arg(unsendable);
    // The first offending character ends the check: "fw,1.bin" is refused with the comma quoted. A
    // tab (0x09) is described in words, as printing it would garble the message.
    for (const QChar c : AsName)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return QStringLiteral("its name holds \"%1\", which the module's command cannot "
                                  "carry (rename the file)")
                .arg(c.unicode() < 0x20 || c.unicode() == 0x7F
                         ? QStringLiteral("a control character")
                         : QString(c));
    return QString();
}

} // namespace

bool CheckFirmwareFile(const QString &AsPath, TFirmwareKind AKind, QString &AsError)
{
    const QFileInfo info(AsPath);
    QString why;
    // Opening comes after the type tests because opening a FIFO for reading can block until
    // something writes to it. With a 4-byte tag, a 4-byte Ethernet file is refused and a 5-byte
    // one passes.
    if (!info.exists())
        why = QStringLiteral("not found");
    else if (info.isDir())
        why = QStringLiteral("is a directory");
    else if (!info.isFile())
        why = QStringLiteral("is no regular file");
    else if (info.size() == 0)
        why = QStringLiteral("is empty");
    else if (AKind == TFirmwareKind::Ethernet && info.size() <= CFwTagSize)
        why = QStringLiteral("holds only %1 bytes: the module needs the %2-byte firmware tag and "
                             "an image after it")
                  .arg(info.size())
                  .arg(CFwTagSize);
    else if (QFile file(AsPath); !file.open(QIODevice::ReadOnly))
        why = QStringLiteral("cannot be read: %1").arg(file.errorString());
    else if (AKind == TFirmwareKind::Wifi)
        why = NameProblem(info.fileName());
    // AsError is written on failure only; on success it keeps what the caller had in it.
    if (why.isEmpty())
        return true;
    AsError = QStringLiteral("firmware file %1 %2; nothing was sent").arg(AsPath, why);
    return false;
}
