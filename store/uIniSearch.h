#pragma once
// Section "Search": the network search word and port.

#include "store/uIniSettings.h"

class TIniSearch : public TIniSettings
{
public:
    TIniSearch();

    void LoadSettings(TIniFile *AIniFile) override;
    void SaveSettings(TIniFile *AIniFile) override;

    QString SearchWord() const { return FSearchWord; }
    void setSearchWord(const QString &AValue) { FSearchWord = AValue; }
    int SearchPort() const { return FSearchPort; }
    void setSearchPort(int AValue) { FSearchPort = AValue; }

private:
    QString FSearchWord;
    int FSearchPort;
};
