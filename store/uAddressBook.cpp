/*
 * Reads, edits and writes the address book as a list of lines, some holding a parsed entry and the
 * others their original text. Load fills FLines through ReadLines and FromLine, and Save turns
 * them back into text in the same order. Entry numbers go through FEntryLines, so a change that
 * adds or removes lines must end with Reindex. Append and Replace first pass an entry through
 * ToLine and FromLine, so they store only what the book's own reader accepts.
 */
#include "store/uAddressBook.h"

#include "base/uAppPaths.h"
#include "base/uTextDecode.h"
#include "store/uAddressBookResStr.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int CFieldCount = 3; // addresses, name, group

bool IsBlank(QChar AChar)
{
    return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\t');
}

// Comma-separated fields; a field that begins with a double quote runs to its closing quote (a
// doubled quote inside stands for one). Blanks around fields do not count.
bool SplitFields(const QString &AsLine, QStringList &AFields, QString &AsError)
{
    AFields.clear();
    int i = 0;
    const int n = AsLine.size();
    // Each pass reads one field up to its comma or the line's end. A comma at the very end still
    // opens a last, empty field: "a," gives "a" and "".
    for (;;) {
        while (i < n && IsBlank(AsLine.at(i)))
            ++i;
        QString field;
        if (i < n && AsLine.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (AsLine.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && AsLine.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += AsLine.at(i++);
            }
            if (!closed) {
                AsError = GetResStr(resBookQuoteOpen);
                return false;
            }
            while (i < n && IsBlank(AsLine.at(i)))
                ++i;
            if (i < n && AsLine.at(i) != QLatin1Char(',')) {
                AsError = GetResStr(resBookAfterQuote);
                return false;
            }
        } else {
            const int comma = AsLine.indexOf(QLatin1Char(','), i);
            const int end = comma < 0 ? n : comma;
            field = AsLine.mid(i, end - i).trimmed();
            if (field.contains(QLatin1Char('"'))) {
                AsError = GetResStr(resBookQuoteInside);
                return false;
            }
            i = end;
        }
        AFields << field;
        if (i >= n)
            return true;
        ++i; // the comma
    }
}

QString Quoted(const QString &AsField)
{
    // Quotes are added only where the bare text would not read back the same: a comma would split
    // it, a quote would be refused, and outer blanks would be trimmed.
    if (!AsField.contains(QLatin1Char(',')) && !AsField.contains(QLatin1Char('"')) &&
        AsField.trimmed() == AsField)
        return AsField;
    QString inner = AsField;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool IsKeptLine(const QString &AsLine)
{
    // Outer blanks are ignored for this test only, so an indented # is a comment too; the caller
    // keeps the line with its blanks.
    const QString text = AsLine.trimmed();
    return text.isEmpty() || text.startsWith(QLatin1Char('#'));
}

bool WriteLines(const QString &AsFile, const QStringList &ALines, QString &AsError)
{
    QSaveFile file(AsFile);
    if (!file.open(QIODevice::WriteOnly)) {
        AsError = GetResStr(resBookCannotWrite).arg(AsFile, file.errorString());
        return false;
    }
    // The last line gets its LF as well; ReadLines drops the empty piece that this leaves after
    // its split.
    QByteArray data;
    for (const QString &line : ALines)
        data += line.toUtf8() + '\n';
    // A short or failed write skips commit through the ||. Without commit, QSaveFile discards its
    // temporary file and leaves the old one in place.
    if (file.write(data) != data.size() || !file.commit()) {
        AsError = GetResStr(resBookCannotWrite).arg(AsFile, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString TAddressBook::DefaultFile()
{
    return GetConfigPath() + QStringLiteral("AddressBook.txt");
}

QString TAddressBook::ToLine(const TAddressBookEntry &AEntry)
{
    QStringList fields{AEntry.sAddresses, AEntry.sName, AEntry.sGroup};
    while (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    for (QString &field : fields)
        field = Quoted(field);
    return fields.join(QStringLiteral(", "));
}

bool TAddressBook::FromLine(const QString &AsLine, TAddressBookEntry &AEntry, QString &AsError)
{
    QStringList fields;
    if (!SplitFields(AsLine, fields, AsError))
        return false;
    if (fields.size() > CFieldCount) {
        AsError = GetResStr(resBookFields).arg(fields.size());
        return false;
    }
    // Padded to three fields, so that reading name and group below stays within the list.
    while (fields.size() < CFieldCount)
        fields << QString();
    TAddressRange range;
    if (!TAddressTargets::ParseEntry(fields.at(0), range, AsError))
        return false;
    // AEntry is written only here, so a refused line leaves it unchanged. The addresses are taken
    // from the parsed range, not from the field as typed.
    AEntry = TAddressBookEntry{range.sText, fields.at(1), fields.at(2)};
    return true;
}

bool TAddressBook::ReadLines(const QString &AsFile, QStringList &ALines, QString &AsError)
{
    ALines.clear();
    QFile file(AsFile);
    if (!file.exists())
        return true;
    if (QFileInfo(AsFile).isDir()) {
        AsError = GetResStr(resBookIsFolder).arg(AsFile);
        return false;
    }
    // The limit, 4 << 20, is 4194304 bytes; a file of exactly that size is still read.
    if (file.size() > CMaxFileSize) {
        AsError = GetResStr(resBookTooLarge).arg(AsFile).arg(file.size()).arg(CMaxFileSize);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AsError = GetResStr(resBookCannotRead).arg(AsFile, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    const TeTextEncoding encoding = DetectTextEncoding(data);
    // UTF-8, or UTF-16 with its byte order mark; anything else is guessed at best.
    const bool utf8 = encoding == TeTextEncoding::teUtf8 || encoding == TeTextEncoding::teUtf8Bom;
    const bool utf16 =
        encoding == TeTextEncoding::teUtf16LeBom || encoding == TeTextEncoding::teUtf16BeBom;
    // A zero byte is valid UTF-8 but is taken here as a sign of no text. UTF-16 is exempt, since
    // it writes plain ASCII letters with a zero byte each.
    if (!(utf8 && !data.contains('\0')) && !utf16) {
        AsError = GetResStr(resBookNotUtf8).arg(AsFile);
        return false;
    }
    QString text = DecodeText(data, QByteArray());
    // CR LF has to go first: turning lone CRs first would make two LFs of each pair and add an
    // empty line after every line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ALines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "". Just one empty piece is removed, so blank lines at the
    // end of the file survive a save.
    if (!ALines.isEmpty() && ALines.last().isEmpty())
        ALines.removeLast(); // the last line's end
    return true;
}

bool TAddressBook::Load(const QString &AsFile, QString &AsError)
{
    FLines.clear();
    FProblems.clear();
    FsUnreadableFile.clear();
    QStringList lines;
    if (!ReadLines(AsFile, lines, AsError)) {
        // Kept as an absolute path, so Save recognises the file even when it is named by a
        // relative one.
        FsUnreadableFile = QFileInfo(AsFile).absoluteFilePath();
        // FLines is already empty here, while FEntryLines would still point at the lines of the
        // previous book.
        Reindex();
        return false;
    }
    for (int i = 0; i < lines.size(); ++i) {
        TLine line;
        QString why;
        if (IsKeptLine(lines.at(i))) {
            line.sKept = lines.at(i);
        } else if (FromLine(lines.at(i), line.Entry, why)) {
            line.bEntry = true;
        } else {
            line.sKept = lines.at(i);
            // The number counts from 1 over all lines of the file, comments and blank ones
            // included, as an editor shows it.
            FProblems << GetResStr(resBookLine).arg(i + 1).arg(why);
        }
        FLines.push_back(line);
    }
    Reindex();
    return true;
}

bool TAddressBook::Save(const QString &AsFile, QString &AsError) const
{
    // The refusal lasts until the next Load, which clears the path first; saving to another file
    // is not held up by it.
    if (!FsUnreadableFile.isEmpty() && QFileInfo(AsFile).absoluteFilePath() == FsUnreadableFile) {
        AsError = GetResStr(resBookNotOverwritten).arg(AsFile);
        return false;
    }
    QStringList lines;
    for (const TLine &line : FLines)
        lines << (line.bEntry ? ToLine(line.Entry) : line.sKept);
    return WriteLines(AsFile, lines, AsError);
}

int TAddressBook::Import(const QString &AsFile, QStringList &AProblems, QString &AsError)
{
    // The file is read into a book of its own, so a failed read leaves this one as it was.
    TAddressBook other;
    if (!other.Load(AsFile, AsError))
        return -1;
    AProblems = other.Problems();
    int added = 0;
    for (int i = 0; i < other.Count(); ++i) {
        const TAddressBookEntry entry = other.Entry(i);
        bool known = false;
        // Count() is read anew for each entry, so those added earlier in this import are compared
        // as well.
        for (int j = 0; j < Count() && !known; ++j)
            known = Entry(j) == entry;
        QString why;
        if (!known && Append(entry, why))
            ++added;
    }
    return added;
}

bool TAddressBook::Export(const QString &AsFile, const QString &AsGroup, QString &AsError) const
{
    // The leading # makes this line a comment when the exported file is loaded.
    QStringList lines{QStringLiteral("# ADDRESSES[, NAME[, GROUP]]")};
    for (int i = 0; i < Count(); ++i) {
        const TAddressBookEntry entry = Entry(i);
        if (AsGroup.isEmpty() || entry.sGroup == AsGroup)
            lines << ToLine(entry);
    }
    return WriteLines(AsFile, lines, AsError);
}

TAddressBookEntry TAddressBook::Entry(int AiIndex) const
{
    if (AiIndex < 0 || AiIndex >= Count())
        return {};
    return FLines[size_t(FEntryLines[size_t(AiIndex)])].Entry;
}

bool TAddressBook::Append(const TAddressBookEntry &AEntry, QString &AsError)
{
    // The round trip checks the entry just as a line of a file is checked, and the book stores
    // what was read back.
    TAddressBookEntry checked;
    if (!FromLine(ToLine(AEntry), checked, AsError))
        return false;
    TLine line;
    line.bEntry = true;
    line.Entry = checked;
    FLines.push_back(line);
    Reindex();
    return true;
}

bool TAddressBook::Replace(int AiIndex, const TAddressBookEntry &AEntry, QString &AsError)
{
    if (AiIndex < 0 || AiIndex >= Count()) {
        AsError = GetResStr(resBookNoEntryAt).arg(AiIndex);
        return false;
    }
    TAddressBookEntry checked;
    if (!FromLine(ToLine(AEntry), checked, AsError))
        return false;
    // The line keeps its place and stays an entry, so FEntryLines remains right without Reindex.
    FLines[size_t(FEntryLines[size_t(AiIndex)])].Entry = checked;
    return true;
}

void TAddressBook::Remove(int AiIndex)
{
    if (AiIndex < 0 || AiIndex >= Count())
        return;
    // Erasing moves the later lines up by one, which leaves their indexes wrong until Reindex has
    // run.
    FLines.erase(FLines.begin() + FEntryLines[size_t(AiIndex)]);
    Reindex();
}

QStringList TAddressBook::Groups() const
{
    QStringList groups;
    for (int i = 0; i < Count(); ++i) {
        const QString group = Entry(i).sGroup;
        if (!group.isEmpty() && !groups.contains(group))
            groups << group;
    }
    return groups;
}

bool TAddressBook::Targets(const QString &AsGroup, TAddressTargets &ATargets,
                           QString &AsError) const
{
    // Ranges are added to a copy, so a failure midway leaves ATargets as it came; on success it
    // holds its earlier targets and the new ones.
    TAddressTargets targets = ATargets;
    bool any = false;
    for (int i = 0; i < Count(); ++i) {
        const TAddressBookEntry entry = Entry(i);
        if (!AsGroup.isEmpty() && entry.sGroup != AsGroup)
            continue;
        TAddressRange range;
        if (!TAddressTargets::ParseEntry(entry.sAddresses, range, AsError) ||
            !targets.Add(range, AsError))
            return false;
        any = true;
    }
    // Finding no entry is an error even when ATargets already held something.
    if (!any) {
        AsError =
            AsGroup.isEmpty() ? GetResStr(resBookEmpty) : GetResStr(resBookGroupEmpty).arg(AsGroup);
        return false;
    }
    ATargets = std::move(targets);
    return true;
}

void TAddressBook::Reindex()
{
    FEntryLines.clear();
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].bEntry)
            FEntryLines.push_back(int(i));
}
