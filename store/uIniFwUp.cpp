/*
 * Moves the upgrade settings between memory and the INI file's FwUp section; on load a missing key
 * resets its field to the default, and saved values reach the disk only with TIniFile::UpdateFile.
 */
#include "store/uIniFwUp.h"

#include "store/uIniFile.h"

namespace {
const QString CSection = QStringLiteral("FwUp");
}

void TIniFwUp::LoadSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    FFwUpDevMac = AIniFile->ReadString(CSection, QStringLiteral("DevMac"), QString());
    FFwUpDevIp = AIniFile->ReadString(CSection, QStringLiteral("DevIp"), QString());
    FFwUpLoIp = AIniFile->ReadString(CSection, QStringLiteral("LoIp"), QString());
    FFwUpPath = AIniFile->ReadString(CSection, QStringLiteral("Path"), QString());
    FFwUpChkMac = AIniFile->ReadBool(CSection, QStringLiteral("ChkMac"), true);
    // The limits also hold for hand-edited files: 0 becomes 1 and 900 becomes 600, while a missing
    // or unreadable number gives 30.
    FiFwUpWaitSec = qBound(1, AIniFile->ReadInteger(CSection, QStringLiteral("WaitSec"), 30), 600);
}

void TIniFwUp::SaveSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    AIniFile->WriteString(CSection, QStringLiteral("DevMac"), FFwUpDevMac);
    AIniFile->WriteString(CSection, QStringLiteral("DevIp"), FFwUpDevIp);
    AIniFile->WriteString(CSection, QStringLiteral("LoIp"), FFwUpLoIp);
    AIniFile->WriteString(CSection, QStringLiteral("Path"), FFwUpPath);
    AIniFile->WriteBool(CSection, QStringLiteral("ChkMac"), FFwUpChkMac);
}
