#pragma once
// "Language.ini": one section per language named by its locale identifier, one section
// "Custom Resource Strings" with the built-in texts; each line key="text". Written as UTF-16LE
// with byte-order mark and CR LF; a file without the mark is read section by section in the
// legacy code page of the section's locale (GBK for 2052).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// Keys in the order they were added, so a rewritten file keeps the translator's order.
class TLanguageDict
{
public:
    bool Contains(const QString &AsKey) const { return FTexts.contains(AsKey); }
    QString Value(const QString &AsKey) const { return FTexts.value(AsKey); }
    void Set(const QString &AsKey, const QString &AsText);
    const QStringList &Keys() const { return FKeys; }
    int Count() const { return static_cast<int>(FKeys.size()); }

private:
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

    static TLanguageFile FromBytes(const QByteArray &AData);
    QByteArray ToBytes() const;

    // False with a message naming the file when it cannot be read (written); a write replaces
    // the file whole or leaves it untouched.
    static bool Load(const QString &AsFileName, TLanguageFile *AFile, QString *AsError);
    bool Save(const QString &AsFileName, QString *AsError) const;
};
