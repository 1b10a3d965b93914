#pragma once
// A small INI reader/writer for the tool's own settings files. It keeps the file as it found it:
// a write changes only the line of the written key (or adds one), every other key, section,
// comment and blank line stays where it was. Sections and keys are looked up without regard to
// letter case; the first occurrence wins, as the private-profile functions do.

#include <QString>
#include <QStringList>
#include <stdexcept>

// Raised when the file cannot be written; the message names the file.
class EIniFileError : public std::runtime_error
{
public:
    explicit EIniFileError(const QString &AsFileName);
    const QString &FileName() const { return FsFileName; }

private:
    QString FsFileName;
};

class TIniFile
{
public:
    // Reads the file; a missing or unreadable file reads as empty (every key takes its default).
    explicit TIniFile(const QString &AsFileName);

    const QString &FileName() const { return FsFileName; }

    bool SectionExists(const QString &AsSection) const;
    bool ValueExists(const QString &AsSection, const QString &AsKey) const;

    // The value without the blanks around it; AsDefault when the key is missing.
    QString ReadString(const QString &AsSection, const QString &AsKey,
                       const QString &AsDefault) const;
    // Decimal, or hexadecimal after "0x" or "$", within the 32-bit range; else AiDefault.
    int ReadInteger(const QString &AsSection, const QString &AsKey, int AiDefault) const;
    // An integer other than 0 is true, 0 is false, anything else gives AbDefault.
    bool ReadBool(const QString &AsSection, const QString &AsKey, bool AbDefault) const;

    // Writes are held in memory until UpdateFile.
    void WriteString(const QString &AsSection, const QString &AsKey, const QString &AsValue);
    void WriteInteger(const QString &AsSection, const QString &AsKey, int AiValue);
    void WriteBool(const QString &AsSection, const QString &AsKey, bool AbValue);

    bool Modified() const { return FbModified; }
    // Replaces the file atomically (UTF-8) when something was written, or writes it in place
    // when its folder is read-only; raises EIniFileError and leaves the old file untouched when
    // that fails or the file is read-only (no write bit in its mode, whoever runs the program).
    void UpdateFile();

private:
    struct TKeyPos
    {
        int iLine = -1;       // line of the key, -1 when absent
        int iSectionEnd = -1; // line after the last key line of the section, -1: no section
    };
    TKeyPos FindKey(const QString &AsSection, const QString &AsKey) const;
    int FindSection(const QString &AsSection) const; // line of the header, -1 when absent
    static bool SplitKeyLine(const QString &AsLine, QString &AsKey, QString &AsValue);

    QString FsFileName;
    QStringList FLines;
    QString FsLineEnd = QStringLiteral("\n");
    bool FbModified = false;
};
