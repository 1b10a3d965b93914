/*
 * Moves the sending and display options between memory and section AT of an INI file, holding both
 * send intervals within fixed limits on load. A null TIniFile leaves everything as it is, and
 * saved values stay in memory until TIniFile::UpdateFile.
 */
#include "store/uIniOpt.h"

#include "base/uGlobals.h"
#include "store/uIniFile.h"

#include <algorithm>

namespace {
const QString CSection = QStringLiteral("AT");
}

// Takes 64 bits so that a large value is clamped before it is narrowed to int, where it could
// wrap.
int ClampSendIntervalMs(qint64 AiMs)
{
    return static_cast<int>(std::clamp<qint64>(AiMs, CMinSendIntervalMs, CMaxSendIntervalMs));
}

// The same defaults serve as fallbacks for missing keys in LoadSettings, so a change to one
// belongs in both places.
TIniOpt::TIniOpt()
    : FATUartSendIntervalMs(CDefUartIntervalMs), FATUdpSendIntervalMs(CDefUdpIntervalMs),
      FATMaxReSendNum(CDefMaxReSendNum), FATWaitModuleRespond(true), FATShowStream(true)
{
}

void TIniOpt::LoadSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    FATUartSendIntervalMs = ClampSendIntervalMs(AIniFile->ReadInteger(
        CSection, QStringLiteral("ATUartSendIntervalMs"), CDefUartIntervalMs));
    FATUdpSendIntervalMs = ClampSendIntervalMs(
        AIniFile->ReadInteger(CSection, QStringLiteral("ATUdpSendIntervalMs"), CDefUdpIntervalMs));
    FATMaxReSendNum =
        AIniFile->ReadInteger(CSection, QStringLiteral("ATMaxReSendNum"), CDefMaxReSendNum);
    FATWaitModuleRespond = AIniFile->ReadBool(CSection, QStringLiteral("WaitModuleRespond"), true);
    FATShowStream = AIniFile->ReadBool(CSection, QStringLiteral("ShowStream"), true);
}

void TIniOpt::SaveSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    AIniFile->WriteInteger(CSection, QStringLiteral("ATUartSendIntervalMs"), FATUartSendIntervalMs);
    AIniFile->WriteInteger(CSection, QStringLiteral("ATUdpSendIntervalMs"), FATUdpSendIntervalMs);
    AIniFile->WriteInteger(CSection, QStringLiteral("ATMaxReSendNum"), FATMaxReSendNum);
    // The log switch may have been changed while running; the switch is what the user saw.
    AIniFile->WriteBool(CSection, QStringLiteral("ShowStream"), GShowStream);
}
