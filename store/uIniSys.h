#pragma once
// Section "System": the interface language.

#include "store/uIniSettings.h"

class TIniSys : public TIniSettings
{
public:
    TIniSys() = default;

    void LoadSettings(TIniFile *AIniFile) override;
    void SaveSettings(TIniFile *AIniFile) override;

    // A Windows language identifier (2052 Chinese, 1033 English); -1: the system's language.
    int SystemLocale() const { return FSystemLocale; }
    void setSystemLocale(int AValue) { FSystemLocale = AValue; }

private:
    int FSystemLocale = -1;
};
