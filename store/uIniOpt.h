#pragma once
// Section "AT": timing of the AT exchange and logging.

#include "store/uIniSettings.h"

#include <QtGlobal>

// Bounds of a send interval wherever one is read (settings file, command line): below the
// lower one the queue timer spins and times every order out before a module can answer.
constexpr int CMinSendIntervalMs = 10;
constexpr int CMaxSendIntervalMs = 600000;
int ClampSendIntervalMs(qint64 AiMs);

class TIniOpt : public TIniSettings
{
public:
    TIniOpt();

    // The two send intervals are kept within CMinSendIntervalMs..CMaxSendIntervalMs.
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
