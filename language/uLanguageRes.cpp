/*
 * Keeps the languages of the file in memory, one of them active by its index, and pushes the
 * active texts into the resource strings. LoadLanguages comes first; the ways of choosing a
 * language end in SelectLanguage, which reads the file again, fills the gaps in the chosen
 * language, applies it, tells the listeners and stores the locale. Texts added in memory reach the
 * file only through SaveLanguages.
 */
#include "language/uLanguageRes.h"

#include "base/uResStr.h"
#include "language/uLocaleIds.h"
#include "store/uSettings.h"
#include "ui/uResStrTable.h"

#include <QFileInfo>
#include <algorithm>

TLanguageFile BuiltInLanguageFile()
{
    TLanguageFile file;
    TLanguage chinese;
    chinese.iLocaleId = CLocaleChinese;
    for (const TResStrEntry &entry : ResStrTable()) {
        const QString key = QString::fromLatin1(entry.sKey);
        chinese.Dict.Set(key, QString::fromUtf8(entry.sChinese));
        file.Group.Set(key, QString::fromUtf8(entry.sEnglish));
    }
    file.Languages.push_back(std::move(chinese));
    return file;
}

TLanguageRes::TLanguageRes(const QString &AsFileName, QObject *AParent)
    : QObject(AParent), FsFileName(AsFileName)
{
}

TLanguageRes::~TLanguageRes()
{
    // The translations are kept outside this object and would otherwise stay in force after it is
    // gone.
    ClearResStrTranslations();
}

void TLanguageRes::LoadLanguages()
{
    FsLastError.clear();
    if (!QFileInfo::exists(FsFileName)) {
        // When the save succeeds the new file is read back like any other; when it fails FFile
        // already holds the built-in languages and FsLastError the reason.
        FFile = BuiltInLanguageFile();
        // A folder we cannot write to still gets the built-in languages for this run.
        if (!FFile.Save(FsFileName, &FsLastError))
            return;
    }
    ReadFile();
}

void TLanguageRes::ReadFile()
{
    // Read into a local first, so a failed load leaves the languages in FFile as they were.
    TLanguageFile file;
    QString error;
    if (!TLanguageFile::Load(FsFileName, &file, &error)) {
        FsLastError = error;
        return;
    }
    if (!file.sKeepReason.isEmpty())
        FsLastError = QStringLiteral("%1: %2; the program will not write it")
                          .arg(FsFileName, file.sKeepReason);
    // A file caught half-saved by a translator's editor does not take the languages away.
    if (file.iSections == 0 && FFile.iSections > 0)
        return;
    FFile = std::move(file);
    CompleteGroup();
}

void TLanguageRes::CompleteGroup()
{
    // A file from an older version, or one without the group, gains the keys added since.
    for (const TResStrEntry &entry : ResStrTable())
        if (!FFile.Group.Contains(QString::fromLatin1(entry.sKey)))
            FFile.Group.Set(QString::fromLatin1(entry.sKey), QString::fromUtf8(entry.sEnglish));
}

void TLanguageRes::SelectStartLanguage(int AiKeptLocale, const QLocale &ASystem)
{
    // SelectLanguage stores 0 when no language is active, so a kept 0 is passed on as it is and
    // only -1 asks for the system's language.
    SelectLanguageByLocale(AiKeptLocale == -1 ? LocaleIdOf(ASystem) : AiKeptLocale);
}

void TLanguageRes::SelectLanguageByLocale(int AiLocaleId)
{
    SelectLanguage(LanguageIndexOfLocale(AiLocaleId));
}

int TLanguageRes::LanguageIndexOfLocale(int AiLocaleId) const
{
    if (AiLocaleId < 0)
        return -1;
    const auto &langs = FFile.Languages;
    const auto it = std::find_if(langs.begin(), langs.end(), [AiLocaleId](const TLanguage &l) {
        return l.iLocaleId == AiLocaleId;
    });
    // The -1 for an identifier the file lacks makes SelectLanguage go to the built-in English
    // texts.
    return it == langs.end() ? -1 : static_cast<int>(it - langs.begin());
}

void TLanguageRes::SelectLanguage(int AiIndex)
{
    // The file is read again so that a translator's edits show without a restart.
    if (QFileInfo::exists(FsFileName))
        ReadFile();
    const int count = static_cast<int>(FFile.Languages.size());
    // The limits are taken after the read because the list may have changed its length: with 3
    // languages an index of 5 becomes 2, with none every index becomes -1.
    FiActive = std::clamp(AiIndex, -1, count - 1);
    // ReadFile may have replaced the dictionary, so the gaps are filled again, and before
    // ApplyActive, which skips the keys a language lacks.
    AddMissingTranslations();
    ApplyActive();
    const TLanguage *lang = CurrentLanguage();
    GIniSys.setSystemLocale(lang != nullptr ? lang->iLocaleId : 0);
}

const TLanguage *TLanguageRes::CurrentLanguage() const
{
    // The pointer leads into FFile.Languages, so it must not be kept across a new read of the
    // file.
    if (FiActive < 0 || FiActive >= static_cast<int>(FFile.Languages.size()))
        return nullptr;
    return &FFile.Languages[static_cast<size_t>(FiActive)];
}

void TLanguageRes::AddMissingTranslations()
{
    if (CurrentLanguage() == nullptr)
        return;
    TLanguage &lang = FFile.Languages[static_cast<size_t>(FiActive)];
    for (const TResStrEntry &entry : ResStrTable()) {
        const QString key = QString::fromLatin1(entry.sKey);
        if (lang.Dict.Contains(key))
            continue;
        // Chinese has its built-in texts: a key added since the file was written does not
        // show English in the middle of a Chinese window.
        const char *text = lang.iLocaleId == CLocaleChinese ? entry.sChinese : entry.sEnglish;
        // The translator key takes the language's display name, not the table's text.
        lang.Dict.Set(key, key == CTranslatorKey ? LanguageName(lang) : QString::fromUtf8(text));
    }
}

void TLanguageRes::ApplyActive()
{
    // Cleared first so that no text of the previous language remains; with no language active this
    // alone brings the English back.
    ClearResStrTranslations();
    if (const TLanguage *lang = CurrentLanguage()) {
        for (const TResStrEntry &entry : ResStrTable()) {
            const QString key = QString::fromLatin1(entry.sKey);
            if (lang->Dict.Contains(key))
                SetResStrTranslation(key, lang->Dict.Value(key));
        }
    }
    // A listener may unregister itself while being told.
    const std::vector<ITranslationListener *> listeners = FListeners;
    for (ITranslationListener *listener : listeners)
        listener->TranslationChanged();
    Q_EMIT LanguageApplied(FiActive);
}

QString TLanguageRes::CaptionByRule(const QString &AsEnglish, const QString &AsChinese,
                                    const QString &AsKey)
{
    const TLanguage *current = CurrentLanguage();
    if (current == nullptr || current->iLocaleId == CLocaleEnglish)
        return AsEnglish;
    if (current->iLocaleId == CLocaleChinese)
        return AsChinese;
    TLanguage &lang = FFile.Languages[static_cast<size_t>(FiActive)];
    // The key is added to FFile itself, from where SaveLanguages can hand it to the translators;
    // until it is translated the caption shows in English.
    if (!lang.Dict.Contains(AsKey))
        lang.Dict.Set(AsKey, AsEnglish);
    return lang.Dict.Value(AsKey);
}

QString TLanguageRes::LanguageName(const TLanguage &ALanguage)
{
    return LocaleDisplayName(ALanguage.iLocaleId);
}

QString TLanguageRes::ActiveLanguageHint() const
{
    const TLanguage *lang = CurrentLanguage();
    return lang != nullptr ? LanguageName(*lang) : QStringLiteral("English (Original translation)");
}

bool TLanguageRes::SaveLanguages(QString *AsError) const
{
    return FFile.MergeInto(FsFileName, AsError);
}

void TLanguageRes::RegisterListener(ITranslationListener *AListener)
{
    // A second registration is ignored, so a listener is told once per change, in the order of
    // registration.
    if (std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
        FListeners.push_back(AListener);
}

void TLanguageRes::UnregisterListener(ITranslationListener *AListener)
{
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AListener),
                     FListeners.end());
}
