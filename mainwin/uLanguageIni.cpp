/*
 * Turns the language file's bytes into ordered dictionaries and back. Reading detects the
 * encoding, cuts the text into lines, and Parse collects key lines until the next header, when Add
 * sorts the finished section by its name. Writing goes through WriteSection for each section.
 * Escape and Unescape keep a multi-line text on a single file line, which the line-based parser
 * depends on.
 */
#include "mainwin/uLanguageIni.h"

#include "mainwin/uLocaleIds.h"
#include "mainwin/uResStrTable.h"
#include "mainwin/uTextDecode.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

namespace {

// "2052" becomes a language, while "0", "-5" or "Notes" go to Others under their own name. A
// repeated number adds a second entry, but a repeated group section replaces the first.
void Add(TLanguageFile &AFile, const QString &AsSection, TLanguageDict &&ADict)
{
    bool isNumber = false;
    const int id = AsSection.toInt(&isNumber);
    if (isNumber && id > 0)
        AFile.Languages.push_back(TLanguage{id, std::move(ADict)});
    else if (AsSection.compare(CResGroupName, Qt::CaseInsensitive) == 0)
        AFile.Group = std::move(ADict);
    else
        AFile.Others.push_back(TLanguageSection{AsSection, std::move(ADict)});
}

// Blanks are trimmed outside and inside the brackets, so " [ 2052 ] " yields "2052". The name is
// left untouched when the line is no header.
bool IsHeader(const QString &AsLine, QString *AsName)
{
    const QString line = AsLine.trimmed();
    if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
        return false;
    *AsName = line.mid(1, line.size() - 2).trimmed();
    return true;
}

QString Unescape(QString AsText)
{
    return AsText.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

QString Escape(QString AsText)
{
    // CR LF pairs must go first; replacing lone CRs before them would turn each pair into two line
    // breaks.
    AsText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AsText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return AsText.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
}

void AddKeyLine(TLanguageDict &ADict, const QString &AsLine)
{
    const QString line = AsLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
        return;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Covers both a line without "=" (-1) and one with nothing before it (0). The cut is at the
    // first "=", so "a=b=c" gives key "a" and text "b=c".
    if (eq <= 0)
        return;
    const QString key = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    // Removes one outer pair of quotes after trimming, so blanks inside the quotes survive. The
    // size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    // The first of several equal keys wins; Set alone would let a later one replace it.
    if (!key.isEmpty() && !ADict.Contains(key))
        ADict.Set(key, Unescape(value));
}

TLanguageFile Parse(const QStringList &ALines)
{
    TLanguageFile file;
    QString section;
    TLanguageDict dict;
    bool inSection = false;
    for (const QString &line : ALines) {
        QString name;
        if (IsHeader(line, &name)) {
            if (inSection)
                Add(file, section, std::move(dict));
            section = name;
            dict = TLanguageDict();
            inSection = true;
        } else if (inSection) {
            AddKeyLine(dict, line);
        }
    }
    // A section is stored only when the next header arrives, so the last one has to be added here.
    if (inSection)
        Add(file, section, std::move(dict));
    return file;
}

// No byte-order mark and not UTF-8: each section's lines in its locale's code page. Lines are
// cut at LF bytes, which no byte of these code pages uses inside a character.
QStringList DecodeBySection(const QByteArray &AData)
{
    QStringList lines;
    // Applies to lines before the first header; the table has no id 0, which gives windows-1252.
    QByteArray codePage = LocaleCodePage(0);
    for (QByteArray raw : AData.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        QString name;
        // Latin-1 maps every byte to a character, so brackets and digits can be read before the
        // code page is known. The header then sets the code page for the lines below it; a name
        // that is not a number uses id 0.
        if (IsHeader(QString::fromLatin1(raw), &name)) {
            bool isNumber = false;
            const int id = name.toInt(&isNumber);
            codePage = LocaleCodePage(isNumber ? id : 0);
            lines << QString::fromLatin1(raw);
            continue;
        }
        lines << DecodeCodePage(raw, codePage);
    }
    return lines;
}

void WriteSection(QString &AOut, const QString &AsName, const TLanguageDict &ADict)
{
    AOut += QLatin1Char('[') + AsName + QStringLiteral("]\r\n");
    // The quotes protect leading and trailing blanks from the trimming in AddKeyLine.
    for (const QString &key : ADict.Keys())
        AOut += key + QStringLiteral("=\"") + Escape(ADict.Value(key)) + QStringLiteral("\"\r\n");
    AOut += QStringLiteral("\r\n");
}

} // namespace

void TLanguageDict::Set(const QString &AsKey, const QString &AsText)
{
    // A key enters the order list once, so replacing its text keeps its position, and both
    // containers hold the same keys.
    if (!FTexts.contains(AsKey))
        FKeys << AsKey;
    FTexts.insert(AsKey, AsText);
}

TLanguageFile TLanguageFile::FromBytes(const QByteArray &AData)
{
    // A file typed without mark in a UTF-8 editor is not in any legacy code page; a real GBK
    // text is practically never valid UTF-8, so this test does not take GBK files away.
    const TeTextEncoding enc = DetectTextEncoding(AData);
    if (enc == TeTextEncoding::teLegacy)
        return Parse(DecodeBySection(AData));
    // A CR left at a line's end is trimmed off by IsHeader and AddKeyLine.
    return Parse(DecodeText(AData, QByteArray()).split(QLatin1Char('\n')));
}

QByteArray TLanguageFile::ToBytes() const
{
    // Sections come out as languages, group, others, whatever their order was when read; the group
    // is written even when empty.
    QString text;
    for (const TLanguage &lang : Languages)
        WriteSection(text, QString::number(lang.iLocaleId), lang.Dict);
    WriteSection(text, CResGroupName, Group);
    for (const TLanguageSection &other : Others)
        WriteSection(text, other.sName, other.Dict);
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

bool TLanguageFile::Load(const QString &AsFileName, TLanguageFile *AFile, QString *AsError)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *AsError = QStringLiteral("%1: %2").arg(AsFileName, file.errorString());
        return false;
    }
    *AFile = FromBytes(file.readAll());
    return true;
}

bool TLanguageFile::Save(const QString &AsFileName, QString *AsError) const
{
    QSaveFile file(AsFileName);
    // The target is replaced only by commit(), which is reached only after a complete open and
    // write.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToBytes()) < 0 || !file.commit()) {
        *AsError = QStringLiteral("%1: %2").arg(AsFileName, file.errorString());
        return false;
    }
    return true;
}
