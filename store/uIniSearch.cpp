/*
 * Copies the search word, port, address ranges and sweep rate between the object and the "Search"
 * section. Load and save must use the same key names, or a saved value would be read back as its
 * default.
 */
#include "store/uIniSearch.h"

#include "base/uGlobals.h"
#include "store/uIniFile.h"

namespace {
const QString CSection = QStringLiteral("Search");
// As the unicast sweep's default; kept here so that store needs nothing from transport.
constexpr int CDefSweepRate = 2000;
}

TIniSearch::TIniSearch() : FSearchWord(CDefSearchWord), FSearchPort(CDefSearchPort), FSweepRate(CDefSweepRate) {}

void TIniSearch::LoadSettings(TIniFile *AIniFile)
{
    // With no file the fields keep what they hold, which before a first load is the constructor's
    // defaults.
    if (!AIniFile)
        return;
    FSearchWord = AIniFile->ReadString(CSection, QStringLiteral("Word"), CDefSearchWord);
    FSearchPort = AIniFile->ReadInteger(CSection, QStringLiteral("Port"), CDefSearchPort);
    FSweepRanges = AIniFile->ReadString(CSection, QStringLiteral("Ranges"), QString());
    FSweepRate = AIniFile->ReadInteger(CSection, QStringLiteral("Rate"), CDefSweepRate);
}

void TIniSearch::SaveSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    AIniFile->WriteString(CSection, QStringLiteral("Word"), FSearchWord);
    AIniFile->WriteInteger(CSection, QStringLiteral("Port"), FSearchPort);
    AIniFile->WriteString(CSection, QStringLiteral("Ranges"), FSweepRanges);
    AIniFile->WriteInteger(CSection, QStringLiteral("Rate"), FSweepRate);
}
