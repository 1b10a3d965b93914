#include "store/uIniSearch.h"

#include "base/uGlobals.h"
#include "store/uIniFile.h"

namespace {
const QString CSection = QStringLiteral("Search");
}

TIniSearch::TIniSearch() : FSearchWord(CDefSearchWord), FSearchPort(CDefSearchPort) {}

void TIniSearch::LoadSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    FSearchWord = AIniFile->ReadString(CSection, QStringLiteral("Word"), CDefSearchWord);
    FSearchPort = AIniFile->ReadInteger(CSection, QStringLiteral("Port"), CDefSearchPort);
}

void TIniSearch::SaveSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    AIniFile->WriteString(CSection, QStringLiteral("Word"), FSearchWord);
    AIniFile->WriteInteger(CSection, QStringLiteral("Port"), FSearchPort);
}
