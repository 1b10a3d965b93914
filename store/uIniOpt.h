#pragma once
// Section "AT": timing of the AT exchange and logging.

#include "store/uIniSettings.h"

class TIniOpt : public TIniSettings
{
public:
    TIniOpt();

    void LoadSettings(TIniFile *AIniFile) override;
    // "WaitModuleRespond" is never written; "ShowStream" is written from GShowStream.
    void SaveSettings(TIniFile *AIniFile) override;

    int ATUartSendIntervalMs() const { return FATUartSendIntervalMs; }
    void setATUartSendIntervalMs(int AValue) { FATUartSendIntervalMs = AValue; }
    int ATUdpSendIntervalMs() const { return FATUdpSendIntervalMs; }
    void setATUdpSendIntervalMs(int AValue) { FATUdpSendIntervalMs = AValue; }
    int ATMaxReSendNum() const { return FATMaxReSendNum; }
    void setATMaxReSendNum(int AValue) { FATMaxReSendNum = AValue; }
    bool ATWaitModuleRespond() const { return FATWaitModuleRespond; }
    void setATWaitModuleRespond(bool AValue) { FATWaitModuleRespond = AValue; }
    bool ATShowStream() const { return FATShowStream; }
    void setATShowStream(bool AValue) { FATShowStream = AValue; }

private:
    int FATUartSendIntervalMs;
    int FATUdpSendIntervalMs;
    int FATMaxReSendNum;
    bool FATWaitModuleRespond;
    bool FATShowStream;
};
