#include "store/uIniFile.h"

#include "base/uPublic.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <limits>

EIniFileError::EIniFileError(const QString &AsFileName)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(AsFileName).toStdString()),
      FsFileName(AsFileName)
{
}

namespace {

QString DecodeText(QByteArray ABytes)
{
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        ABytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString sText = utf8.decode(ABytes);
    if (!utf8.hasError())
        return sText;
    // A file written by an older tool in the locale's 8-bit encoding: read it as such rather
    // than turning its non-ASCII characters into replacement marks.
    QStringDecoder local(QStringDecoder::System);
    return local.decode(ABytes);
}

bool IsComment(const QString &AsTrimmed)
{
    return AsTrimmed.startsWith(u';') || AsTrimmed.startsWith(u'#');
}

// The section name of a header line, or a null string when the line is no header.
QString SectionName(const QString &AsLine)
{
    const QString sTrimmed = AsLine.trimmed();
    if (!sTrimmed.startsWith(u'['))
        return QString();
    const int iClose = sTrimmed.indexOf(u']');
    if (iClose < 0)
        return QString();
    QString sName = sTrimmed.mid(1, iClose - 1).trimmed();
    return sName.isNull() ? QStringLiteral("") : sName;
}

// A value must stay on its line, or it would turn into keys and sections of its own.
QString OneLine(QString AsValue)
{
    AsValue.replace(u'\r', u' ');
    AsValue.replace(u'\n', u' ');
    return AsValue;
}

} // namespace

TIniFile::TIniFile(const QString &AsFileName) : FsFileName(AsFileName)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString sText = DecodeText(file.readAll());
    if (sText.isEmpty())
        return;
    const int iLf = sText.indexOf(u'\n');
    if (iLf > 0 && sText.at(iLf - 1) == u'\r')
        FsLineEnd = QStringLiteral("\r\n");
    FLines = sText.split(u'\n');
    if (FLines.last().isEmpty())
        FLines.removeLast(); // the final line end, not an empty line
    for (QString &sLine : FLines)
        if (sLine.endsWith(u'\r'))
            sLine.chop(1);
}

bool TIniFile::SplitKeyLine(const QString &AsLine, QString &AsKey, QString &AsValue)
{
    const QString sTrimmed = AsLine.trimmed();
    if (sTrimmed.isEmpty() || IsComment(sTrimmed))
        return false;
    const int iEq = sTrimmed.indexOf(u'=');
    if (iEq <= 0)
        return false;
    AsKey = sTrimmed.left(iEq).trimmed();
    AsValue = sTrimmed.mid(iEq + 1).trimmed();
    return !AsKey.isEmpty();
}

int TIniFile::FindSection(const QString &AsSection) const
{
    for (int i = 0; i < FLines.size(); ++i) {
        const QString sName = SectionName(FLines.at(i));
        if (!sName.isNull() && sName.compare(AsSection, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TIniFile::TKeyPos TIniFile::FindKey(const QString &AsSection, const QString &AsKey) const
{
    TKeyPos pos;
    const int iHeader = FindSection(AsSection);
    if (iHeader < 0)
        return pos;
    pos.iSectionEnd = iHeader + 1;
    for (int i = iHeader + 1; i < FLines.size(); ++i) {
        if (!SectionName(FLines.at(i)).isNull())
            break;
        QString sKey, sValue;
        if (!SplitKeyLine(FLines.at(i), sKey, sValue))
            continue;
        pos.iSectionEnd = i + 1;
        if (pos.iLine < 0 && sKey.compare(AsKey, Qt::CaseInsensitive) == 0)
            pos.iLine = i;
    }
    return pos;
}

bool TIniFile::SectionExists(const QString &AsSection) const
{
    return FindSection(AsSection) >= 0;
}

bool TIniFile::ValueExists(const QString &AsSection, const QString &AsKey) const
{
    return FindKey(AsSection, AsKey).iLine >= 0;
}

QString TIniFile::ReadString(const QString &AsSection, const QString &AsKey,
                             const QString &AsDefault) const
{
    const TKeyPos pos = FindKey(AsSection, AsKey);
    if (pos.iLine < 0)
        return AsDefault;
    QString sKey, sValue;
    SplitKeyLine(FLines.at(pos.iLine), sKey, sValue);
    return sValue;
}

int TIniFile::ReadInteger(const QString &AsSection, const QString &AsKey, int AiDefault) const
{
    qint64 iValue = 0;
    if (!TryStrToInt(ReadString(AsSection, AsKey, QString()), iValue))
        return AiDefault;
    if (iValue < std::numeric_limits<int>::min() || iValue > std::numeric_limits<int>::max())
        return AiDefault;
    return static_cast<int>(iValue);
}

bool TIniFile::ReadBool(const QString &AsSection, const QString &AsKey, bool AbDefault) const
{
    return ReadInteger(AsSection, AsKey, AbDefault ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &AsSection, const QString &AsKey, const QString &AsValue)
{
    const QString sLine = AsKey + u'=' + OneLine(AsValue);
    const TKeyPos pos = FindKey(AsSection, AsKey);
    if (pos.iLine >= 0) {
        // Keep the key as the file spells it; only the value changes. The same value, however
        // the line spaces it, leaves the line (and so the file) untouched.
        QString sKey, sOld;
        SplitKeyLine(FLines.at(pos.iLine), sKey, sOld);
        const QString sValue = OneLine(AsValue);
        if (sOld != sValue.trimmed()) {
            FLines[pos.iLine] = sKey + u'=' + sValue;
            FbModified = true;
        }
        return;
    }
    if (pos.iSectionEnd >= 0) {
        FLines.insert(pos.iSectionEnd, sLine);
    } else {
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines.append(QString()); // a blank line between sections, as editors show them
        FLines.append(u'[' + AsSection + u']');
        FLines.append(sLine);
    }
    FbModified = true;
}

void TIniFile::WriteInteger(const QString &AsSection, const QString &AsKey, int AiValue)
{
    WriteString(AsSection, AsKey, QString::number(AiValue));
}

void TIniFile::WriteBool(const QString &AsSection, const QString &AsKey, bool AbValue)
{
    WriteString(AsSection, AsKey, AbValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile()
{
    if (!FbModified)
        return;
    // A file without any write bit is read-only by intent; root passes access() on it, so
    // the mode is asked as well.
    const QFileInfo info(FsFileName);
    constexpr QFileDevice::Permissions CWriteBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & CWriteBits)))
        throw EIniFileError(FsFileName);
    QString sText;
    for (const QString &sLine : std::as_const(FLines))
        sText += sLine + FsLineEnd;
    const QByteArray bytes = sText.toUtf8();
    // QSaveFile writes a temporary file beside the target and renames it over the target only
    // when everything was written, so a failure or crash never leaves half a file. In a folder
    // where no temporary file can be made (read-only, or immutable: EACCES or EPERM), an
    // existing writable file is written in place instead.
    QSaveFile file(FsFileName);
    if (file.open(QIODevice::WriteOnly)) {
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw EIniFileError(FsFileName);
    } else {
        QFile direct(FsFileName);
        if (!info.exists() || !direct.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            direct.write(bytes) != bytes.size() || !direct.flush())
            throw EIniFileError(FsFileName);
    }
    FbModified = false;
}
