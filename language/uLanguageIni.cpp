/*
 * Turns the language file's lines into sections of texts by key, and writes them back as UTF-16LE
 * with as much of the translator's file kept as possible. Loading decodes the bytes, Parse cuts
 * the lines at the headers, and Add files the sections under one canonical name, which later
 * lookups rely on. A dictionary holds its lines as read next to the parsed texts, so comments,
 * blank lines and unchanged entries go back as they stood. Merging loads the file on disk, adds
 * what it lacks and replaces it after a backup, unless sKeepReason is set.
 */
#include "language/uLanguageIni.h"

#include "language/uLanguageDecode.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>

namespace {

bool IsHeader(const QString &AsLine, QString *AsName)
{
    const QString line = AsLine.trimmed();
    if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
        return false;
    *AsName = line.mid(1, line.size() - 2).trimmed();
    return true;
}

// Zero means "not a locale section", so names such as "0", "-5" or "abc" are treated as plain
// names.
int LocaleIdOfSection(const QString &AsName)
{
    bool isNumber = false;
    const int id = AsName.toInt(&isNumber);
    return isNumber && id > 0 ? id : 0;
}

// The name a section is written under, so "[ 2052 ]" and "[custom resource strings]" meet
// their twins.
QString CanonicalName(const QString &AsName)
{
    // Going through the number drops leading zeros too: "02052" and "2052" both become "2052".
    if (const int id = LocaleIdOfSection(AsName))
        return QString::number(id);
    if (AsName.compare(CResGroupName, Qt::CaseInsensitive) == 0)
        return CResGroupName;
    return AsName;
}

QString Unescape(QString AsText)
{
    return AsText.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

QString Escape(QString AsText)
{
    // The pair goes first: were the lone CR replaced before it, "a\r\nb" would become two line
    // breaks instead of one.
    AsText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AsText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return AsText.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
}

// Key and text of a line key="text"; false for blank lines, comments and anything else.
bool SplitKeyLine(const QString &AsLine, QString *AsKey, QString *AsText)
{
    const QString line = AsLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        return false;
    // The first equals sign ends the key, so A="x=y" gives key A and text x=y.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *AsKey = line.left(eq).trimmed();
    QString value = line.mid(eq + 1).trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one. Text
    // without quotes is accepted as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    *AsText = Unescape(value);
    return !AsKey->isEmpty();
}

// TLanguageDict or const TLanguageDict, as the file is.
template <typename File>
auto FindSection(File &AFile, const QString &AsName) -> decltype(&AFile.Group)
{
    // AsName must be canonical already: the group name and the names in Others are compared
    // exactly, with case.
    if (const int id = LocaleIdOfSection(AsName)) {
        for (auto &lang : AFile.Languages)
            if (lang.iLocaleId == id)
                return &lang.Dict;
        return nullptr;
    }
    // Group exists in the file object even when no such section was read; its entry in
    // SectionOrder tells the two apart. Add therefore looks a section up before it lists the name.
    if (AsName == CResGroupName)
        return AFile.SectionOrder.contains(CResGroupName) ? &AFile.Group : nullptr;
    for (auto &other : AFile.Others)
        if (other.sName == AsName)
            return &other.Dict;
    return nullptr;
}

// A section read twice (two "[Custom Resource Strings]", say) becomes one: nothing of the
// second is dropped.
void Add(TLanguageFile &AFile, const QString &AsName, TLanguageDict &&ADict)
{
    const QString name = CanonicalName(AsName);
    if (TLanguageDict *existing = FindSection(AFile, name)) {
        // The first section wins: a key it already has keeps its text, and the second section's
        // line for it stays as an unread line.
        existing->Append(ADict);
        return;
    }
    AFile.SectionOrder << name;
    ++AFile.iSections;
    if (const int id = LocaleIdOfSection(name))
        AFile.Languages.push_back(TLanguage{id, std::move(ADict)});
    else if (name == CResGroupName)
        AFile.Group = std::move(ADict);
    else
        AFile.Others.push_back(TLanguageSection{name, std::move(ADict)});
}

TLanguageFile Parse(QStringList ALines)
{
    // Every line we write ends with a line break: the empty piece after the last is no line.
    if (!ALines.isEmpty() && ALines.last().isEmpty())
        ALines.removeLast();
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
            // The dictionary was moved from when the previous section was added, so it needs a
            // fresh value before lines go in again.
            dict = TLanguageDict();
            inSection = true;
        } else if (inSection) {
            dict.AddFileLine(line);
        } else {
            file.Preamble << line;
        }
    }
    if (inSection)
        Add(file, section, std::move(dict));
    return file;
}

void WriteSection(QString &AOut, const QString &AsName, const TLanguageDict &ADict)
{
    AOut += QLatin1Char('[') + AsName + QStringLiteral("]\r\n");
    const QStringList lines = ADict.FileLines();
    for (const QString &line : lines)
        AOut += line + QStringLiteral("\r\n");
    // The blank line between sections is added just when the section doesn't end in one, so
    // loading and saving repeatedly doesn't pile up blank lines.
    if (lines.isEmpty() || !lines.last().trimmed().isEmpty())
        AOut += QStringLiteral("\r\n");
}

} // namespace

void TLanguageDict::Set(const QString &AsKey, const QString &AsText)
{
    if (FTexts.contains(AsKey)) {
        // An equal text leaves the raw line alone, with the translator's own spacing and quoting.
        if (FTexts.value(AsKey) == AsText)
            return;
        FTexts.insert(AsKey, AsText);
        // Clearing bRaw makes FileLines build the line anew from FTexts. Later duplicates of the
        // key were stored with an empty sKey, so they stay as read.
        for (TLine &line : FLines)
            if (line.sKey == AsKey)
                line.bRaw = false;
        return;
    }
    FKeys << AsKey;
    FTexts.insert(AsKey, AsText);
    auto at = FLines.end();
    // A new key goes above the section's trailing blank lines, next to the other entries: after A,
    // B, blank comes A, B, new, blank. The sKey test is needed because an entry added here has an
    // empty sRaw as well and would pass for a blank line.
    while (at != FLines.begin() && std::prev(at)->sKey.isEmpty() &&
           std::prev(at)->sRaw.trimmed().isEmpty())
        --at;
    FLines.insert(at, TLine{AsKey, QString(), false});
}

void TLanguageDict::AddFileLine(const QString &AsLine)
{
    QString key;
    QString text;
    if (!SplitKeyLine(AsLine, &key, &text) || FTexts.contains(key)) {
        // A second line of the same key is not read, but it stays in the file.
        FLines.push_back(TLine{QString(), AsLine, true});
        return;
    }
    FKeys << key;
    FTexts.insert(key, text);
    FLines.push_back(TLine{key, AsLine, true});
}

void TLanguageDict::Append(const TLanguageDict &AOther)
{
    const QStringList lines = AOther.FileLines();
    for (const QString &line : lines)
        AddFileLine(line);
}

void TLanguageDict::AddMissing(const TLanguageDict &AOther)
{
    for (const QString &key : AOther.Keys())
        if (!Contains(key))
            Set(key, AOther.Value(key));
}

QStringList TLanguageDict::FileLines() const
{
    QStringList lines;
    for (const TLine &line : FLines)
        lines << (line.bRaw ? line.sRaw
                            : line.sKey + QStringLiteral("=\"") + Escape(FTexts.value(line.sKey)) +
                                  QLatin1Char('"'));
    return lines;
}

TLanguageFile TLanguageFile::FromBytes(const QByteArray &AData)
{
    TLanguageLines lines = DecodeLanguageFile(AData);
    TLanguageFile file = Parse(std::move(lines.Lines));
    // A decoding loss takes precedence over the missing section. Either reason makes MergeInto
    // leave the file on disk untouched.
    if (!lines.sLoss.isEmpty())
        file.sKeepReason = lines.sLoss;
    else if (file.iSections == 0)
        file.sKeepReason = QStringLiteral("it has no section");
    return file;
}

QByteArray TLanguageFile::ToBytes() const
{
    QString text;
    for (const QString &line : Preamble)
        text += line + QStringLiteral("\r\n");
    QStringList written;
    auto write = [&text, &written](const QString &AsName, const TLanguageDict &ADict) {
        if (written.contains(AsName))
            return;
        written << AsName;
        WriteSection(text, AsName, ADict);
    };
    // Sections go out in the order they were read. The loops below add those not listed in
    // SectionOrder, such as a Group filled by AddMissing, and the written list stops a section
    // from going out twice.
    for (const QString &name : SectionOrder)
        if (const TLanguageDict *dict = FindSection(*this, name))
            write(name, *dict);
    for (const TLanguage &lang : Languages)
        write(QString::number(lang.iLocaleId), lang.Dict);
    if (Group.Count() > 0)
        write(CResGroupName, Group);
    for (const TLanguageSection &other : Others)
        write(other.sName, other.Dict);
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

void TLanguageFile::AddMissing(const TLanguageFile &AOther)
{
    // Texts are added just to languages both files have; a language known to AOther alone is not
    // created, and its Others are not looked at.
    for (const TLanguage &theirs : AOther.Languages)
        for (TLanguage &ours : Languages)
            if (ours.iLocaleId == theirs.iLocaleId)
                ours.Dict.AddMissing(theirs.Dict);
    Group.AddMissing(AOther.Group);
}

bool TLanguageFile::Load(const QString &AsFileName, TLanguageFile *AFile, QString *AsError)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *AsError = QStringLiteral("%1: %2").arg(AsFileName, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll reports no failure itself, so a read that broke off would pass for a shorter file.
    // AFile is assigned after this check and keeps its old content on failure.
    if (file.error() != QFileDevice::NoError) {
        *AsError = QStringLiteral("%1: %2").arg(AsFileName, file.errorString());
        return false;
    }
    *AFile = FromBytes(data);
    return true;
}

bool TLanguageFile::Save(const QString &AsFileName, QString *AsError) const
{
    QSaveFile file(AsFileName);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the previous file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToBytes()) < 0 || !file.commit()) {
        *AsError = QStringLiteral("%1: %2").arg(AsFileName, file.errorString());
        return false;
    }
    return true;
}

bool TLanguageFile::MergeInto(const QString &AsFileName, QString *AsError) const
{
    if (!QFileInfo::exists(AsFileName))
        return Save(AsFileName, AsError);
    TLanguageFile current;
    if (!Load(AsFileName, &current, AsError))
        return false;
    if (!current.sKeepReason.isEmpty()) {
        *AsError = QStringLiteral("%1 is kept as it is, without the entries added in this run: %2")
                       .arg(AsFileName, current.sKeepReason);
        return false;
    }
    // Both sides are our own output, not the bytes on disk: a UTF-8 file that lacks nothing
    // compares equal and isn't rewritten merely to change its encoding.
    const QByteArray before = current.ToBytes();
    current.AddMissing(*this);
    const QByteArray after = current.ToBytes();
    if (after == before)
        return true;
    const QString backup = AsFileName + QStringLiteral(".bak");
    // QFile::copy refuses to overwrite, so an older backup has to go first.
    QFile::remove(backup);
    if (!QFile::copy(AsFileName, backup)) {
        *AsError = QStringLiteral("%1 is not replaced: the previous file cannot be kept as %2")
                       .arg(AsFileName, backup);
        return false;
    }
    return current.Save(AsFileName, AsError);
}
