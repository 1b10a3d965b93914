#pragma once
// Common part of the settings classes: each owns one section of an INI file and reads or
// writes it through an open TIniFile; the file variants open and close the file around that.

#include <QString>

class TIniFile;

class TIniSettings
{
public:
    virtual ~TIniSettings() = default;

    // Read every key of the section, with the defaults; nothing happens without a file.
    virtual void LoadSettings(TIniFile *AIniFile) = 0;
    // Write the written-back keys of the section; nothing happens without a file.
    virtual void SaveSettings(TIniFile *AIniFile) = 0;

    void LoadFromFile(const QString &AsFileName);
    // Raises EIniFileError when the file cannot be written.
    void SaveToFile(const QString &AsFileName);
};
