/*
 * Turns settings files into command and value pairs and back. Reading goes from bytes to decoded
 * text to one setting per line, and the first bad line ends it with a message; the list may then
 * hold the lines before it, so callers must check the result first. Writing goes through a
 * temporary file that replaces the old one only at commit.
 */
#include "jobs/uSettingsFile.h"

#include "base/uImportDecode.h"
#include "model/uOrder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>

bool ReadJobFileText(const QString &AsFileName, QString &AsText, QString &AsError,
                     QString *AsSha256)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AsError = QStringLiteral("cannot read \"%1\": %2").arg(AsFileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Hashed before decoding, so the caller has the sum of the file's bytes even when the text is
    // then refused.
    if (AsSha256 != nullptr)
        *AsSha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const TImportText text = DecodeImportBytes(bytes, QByteArray());
    if (!text.sError.isEmpty()) {
        AsError = QStringLiteral("\"%1\": %2").arg(AsFileName, text.sError);
        return false;
    }
    AsText = text.sText;
    return true;
}

bool ReadSettingsFile(const QString &AsFileName, TWireCodec ACodec,
                      std::vector<TJobSetting> &ASettings, QString &AsError, QString *AsSha256)
{
    QString text;
    return ReadJobFileText(AsFileName, text, AsError, AsSha256) &&
           ParseSettingsText(text, AsFileName, ACodec, ASettings, AsError);
}

bool ParseSettingsText(const QString &AsText, const QString &AsName, TWireCodec ACodec,
                       std::vector<TJobSetting> &ASettings, QString &AsError)
{
    // The command word cannot hold "=", so it ends at the first one and the rest is the value:
    // "AT+MID=a=b" gives MID and "a=b". Nothing after "=" is accepted as an empty value.
    static const QRegularExpression form(QStringLiteral("^AT\\+([A-Za-z0-9_]+)=(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // CR LF must come first: otherwise it would count as two line ends and the line numbers in
    // messages would run ahead.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = AsText.split(lineEnd);
    QSet<QString> seen;
    ASettings.clear();
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const auto where = [&](const QString &AsWhy) {
            AsError = QStringLiteral("\"%1\" line %2: %3").arg(AsName).arg(i + 1).arg(AsWhy);
            return false;
        };
        const auto m = form.match(line);
        if (!m.hasMatch())
            return where(QStringLiteral("\"%1\" is no setting (AT+CMD=VALUES)").arg(line));
        const QString bad = UnsendableChars(line, ACodec);
        if (!bad.isEmpty())
            return where(
                QStringLiteral("holds characters the module's line cannot carry: %1").arg(bad));
        const QString cmd = m.captured(1);
        // Compared in upper case, so "wann" after "WANN" is a repeat, while the stored word keeps
        // its spelling.
        if (seen.contains(cmd.toUpper()))
            return where(QStringLiteral("%1 is set twice in the file").arg(cmd));
        seen.insert(cmd.toUpper());
        ASettings.push_back({cmd, m.captured(2), i + 1});
    }
    if (ASettings.empty()) {
        AsError = QStringLiteral("\"%1\" holds no setting (AT+CMD=VALUES)").arg(AsName);
        return false;
    }
    return true;
}

bool WriteSettingsFile(const QString &AsFileName, const std::vector<TJobSetting> &ASettings,
                       QString &AsError)
{
    QString text;
    for (const TJobSetting &s : ASettings)
        text += TSaveOrder::EncodeToSend(s.sCmd, s.sValues);
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(text);
    return WriteOwnerOnlyFile(AsFileName, bytes, AsError);
}

bool WriteOwnerOnlyFile(const QString &AsFileName, const QByteArray &ABytes, QString &AsError)
{
    QSaveFile file(AsFileName);
    // The order matters: permissions are narrowed before the first byte is written, so keys are at
    // no time in a file others can read. If a step fails, a short write included, commit is not
    // reached or does not succeed, and the old file stays.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(ABytes) != ABytes.size() || !file.commit()) {
        AsError = QStringLiteral("cannot write \"%1\": %2").arg(AsFileName, file.errorString());
        return false;
    }
    return true;
}
