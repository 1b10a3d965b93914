#pragma once
// Section "FwUp": the last Ethernet firmware upgrade.

#include "store/uIniSettings.h"

class TIniFwUp : public TIniSettings
{
public:
    TIniFwUp() = default;

    void LoadSettings(TIniFile *AIniFile) override;
    void SaveSettings(TIniFile *AIniFile) override;

    QString FwUpDevMac() const { return FFwUpDevMac; }
    void setFwUpDevMac(const QString &AValue) { FFwUpDevMac = AValue; }
    QString FwUpDevIp() const { return FFwUpDevIp; }
    void setFwUpDevIp(const QString &AValue) { FFwUpDevIp = AValue; }
    QString FwUpLoIp() const { return FFwUpLoIp; }
    void setFwUpLoIp(const QString &AValue) { FFwUpLoIp = AValue; }
    QString FwUpPath() const { return FFwUpPath; }
    void setFwUpPath(const QString &AValue) { FFwUpPath = AValue; }
    // The upgrade dialog's "do not verify the MAC" box.
    bool FwUpChkMac() const { return FFwUpChkMac; }
    void setFwUpChkMac(bool AValue) { FFwUpChkMac = AValue; }
    // How long each waiting step of an upgrade waits for the module, in seconds (1..600). Read
    // only: a file without the key stays as it is.
    int FwUpWaitSec() const { return FiFwUpWaitSec; }
    void setFwUpWaitSec(int AValue) { FiFwUpWaitSec = AValue; }

private:
    QString FFwUpDevMac;
    QString FFwUpDevIp;
    QString FFwUpLoIp;
    QString FFwUpPath;
    bool FFwUpChkMac = true;
    int FiFwUpWaitSec = 30;
};
