#pragma once
// Section "Search": the network search word and port, and the window's search by address: the
// addresses typed in its drop-down and the rate its datagrams go out at (per second).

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
    QString SweepRanges() const { return FSweepRanges; }
    void setSweepRanges(const QString &AValue) { FSweepRanges = AValue; }
    int SweepRate() const { return FSweepRate; }
    void setSweepRate(int AValue) { FSweepRate = AValue; }

private:
    QString FSearchWord;
    int FSearchPort;
    QString FSweepRanges;
    int FSweepRate;
};
