#pragma once
// "Language.ini": one section per language named by its locale identifier, one section
// "Custom Resource Strings" with the built-in texts; each line key="text". Written as UTF-16LE
// with byte-order mark and CR LF; for reading see uLanguageDecode.h.
//
// The file is a translator's work: comments, blank lines, lines before the first section and
// lines we do not understand are kept where they were, and the program only ever adds the keys
// a section lacks.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The section of the built-in texts, and its first key: who translated the language.
inline const QString CResGroupName = QStringLiteral("Custom Resource Strings");
inline const QString CTranslatorKey = QStringLiteral("_Translator");

// Keys in the order they were added, so a rewritten file keeps the translator's order, with
// the section's other lines among them.
class TLanguageDict
{
public:
    bool Contains(const QString &AsKey) const { return FTexts.contains(AsKey); }
    QString Value(const QString &AsKey) const { return FTexts.value(AsKey); }
    // A new key goes after the last entry, before the blank lines that end the section.
    void Set(const QString &AsKey, const QString &AsText);
    const QStringList &Keys() const { return FKeys; }
    int Count() const { return static_cast<int>(FKeys.size()); }

    // A line of the file as it was read: key="text", or kept as found when it is none.
    void AddFileLine(const QString &AsLine);
    // Another section of the same name: its lines follow ours, a key we hold already stays
    // in the file as a line of its own.
    void Append(const TLanguageDict &AOther);
    // The keys AOther holds and we lack, with its texts.
    void AddMissing(const TLanguageDict &AOther);
    QStringList FileLines() const;

private:
    struct TLine
    {
        QString sKey;     // empty: a line kept as found
        QString sRaw;     // the line as read; written again while its text is unchanged
        bool bRaw = true; // false once the key's text is set by the program
    };
    std::vector<TLine> FLines;
    QStringList FKeys;
    QHash<QString, QString> FTexts;
};

struct TLanguage
{
    int iLocaleId = 0;
    TLanguageDict Dict;
};

struct TLanguageSection
{
    QString sName;
    TLanguageDict Dict;
};

class TLanguageFile
{
public:
    std::vector<TLanguage> Languages;     // numeric sections, in file order
    TLanguageDict Group;                  // "Custom Resource Strings"
    std::vector<TLanguageSection> Others; // any other section, kept as found
    QStringList Preamble;                 // the lines before the first section
    QStringList SectionOrder;             // section names as the file orders them
    int iSections = 0;                    // sections read, duplicates counted once
    // Why the file must not be written back (its text was not read exactly, or it has no
    // section at all), empty when it may.
    QString sKeepReason;

    static TLanguageFile FromBytes(const QByteArray &AData);
    QByteArray ToBytes() const;
    // Keys of AOther's languages and group that ours lack; languages we do not have stay out.
    void AddMissing(const TLanguageFile &AOther);

    // False with a message naming the file when it cannot be read (written); a write replaces
    // the file whole or leaves it untouched.
    static bool Load(const QString &AsFileName, TLanguageFile *AFile, QString *AsError);
    bool Save(const QString &AsFileName, QString *AsError) const;
    // What a running program hands back at its end: the file is read again and gains only the
    // keys it lacks, so edits made meanwhile survive; the previous file is kept as
    // "<name>.bak". A file that cannot be read exactly, or has no section, is left alone
    // (false, with the reason). Nothing is written when nothing is missing.
    bool MergeInto(const QString &AsFileName, QString *AsError) const;
};
