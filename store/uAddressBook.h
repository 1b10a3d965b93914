#pragma once
// The address book: networks and modules beyond the PC's own segments, kept in a plain text
// file beside the settings ("AddressBook.txt"), one entry a line:
//
//   # comment
//   10.20.0.0/16
//   192.168.7.10-40, Hall 3 drives, Plant B
//   172.16.5.9, "Gate, north", Plant B
//
// ADDRESSES[, NAME[, GROUP]]: ADDRESSES as TAddressTargets reads one entry; a field holding a
// comma or a double quote is written in double quotes (a quote inside doubled). UTF-8, with or
// without a byte order mark. Lines the book cannot read (and comments and blank lines) are kept
// as they are and written back by a save, so a mistyped line is never lost; each is named in
// Problems().

#include "base/uAddressTargets.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TAddressBookEntry
{
    QString sAddresses; // one entry of TAddressTargets ("10.20.0.0/16")
    QString sName;      // may be empty
    QString sGroup;     // may be empty
    bool operator==(const TAddressBookEntry &A) const
    {
        return sAddresses == A.sAddresses && sName == A.sName && sGroup == A.sGroup;
    }
};

class TAddressBook
{
public:
    // Files beyond this are no address book (a wrong file picked); refused unread.
    static constexpr qint64 CMaxFileSize = 4 << 20;

    // "AddressBook.txt" in the settings folder (GetConfigPath).
    static QString DefaultFile();

    // Replaces the book with the file's lines. A missing file is an empty book (true). False
    // when the file cannot be read or is no text (then the book is empty and Save refuses to
    // overwrite that file, so its content is not lost); lines that are no entry only show in
    // Problems().
    bool Load(const QString &AsFile, QString &AsError);
    // Writes every line (entries and kept lines) through a temporary file that replaces the old
    // one only once complete. False with the reason; the old file is then untouched.
    bool Save(const QString &AsFile, QString &AsError) const;

    // Adds the entries of another file that the book does not hold yet (same addresses, name and
    // group); returns how many, or -1 with the reason when the file cannot be read. Its bad
    // lines are reported in AProblems, not taken.
    int Import(const QString &AsFile, QStringList &AProblems, QString &AsError);
    // Writes the entries (all, or those of AsGroup when not empty) to a new file, without the
    // kept lines.
    bool Export(const QString &AsFile, const QString &AsGroup, QString &AsError) const;

    int Count() const { return static_cast<int>(FEntryLines.size()); }
    TAddressBookEntry Entry(int AiIndex) const;
    // False with the reason when the entry's addresses are wrong; the book is unchanged then.
    bool Append(const TAddressBookEntry &AEntry, QString &AsError);
    bool Replace(int AiIndex, const TAddressBookEntry &AEntry, QString &AsError);
    void Remove(int AiIndex);

    // Groups in order of first appearance, without the empty one.
    QStringList Groups() const;
    // "line N: why" for each line that was kept because it is no entry.
    const QStringList &Problems() const { return FProblems; }
    // The addresses of every entry (AsGroup empty) or of one group's entries.
    bool Targets(const QString &AsGroup, TAddressTargets &ATargets, QString &AsError) const;

    // One entry as a line of the file, and back. FromLine: false with the reason.
    static QString ToLine(const TAddressBookEntry &AEntry);
    static bool FromLine(const QString &AsLine, TAddressBookEntry &AEntry, QString &AsError);

private:
    struct TLine
    {
        QString sKept; // the line as read, when it is no entry
        bool bEntry = false;
        TAddressBookEntry Entry;
    };
    void Reindex();
    static bool ReadLines(const QString &AsFile, QStringList &ALines, QString &AsError);

    std::vector<TLine> FLines;
    std::vector<int> FEntryLines; // index into FLines of each entry
    QStringList FProblems;
    QString FsUnreadableFile; // a file Load could not read: never overwritten by Save
};
