/*
 * Ties the language file, the language menu and the window's captions together for the lifetime of
 * one window. LoadLanguages is meant to run once the window's parts exist, because captions are
 * set on parts found at that moment.
 */
#include "window/uMainLanguage.h"

#include "base/uPublic.h"
#include "language/uLanguageMenu.h"
#include "language/uLanguageRes.h"
#include "language/uLocaleIds.h"
#include "plugins/framework/uPluginTexts.h"
#include "store/uSettings.h"
#include "window/uMainLang.h"

#include <QAction>
#include <QMenu>

namespace {
QString &LanguageIniOverride()
{
    static QString name;
    return name;
}
} // namespace

void SetLanguageIniFile(const QString &AsFileName)
{
    LanguageIniOverride() = AsFileName;
}

QString LanguageIniFile()
{
    return LanguageIniOverride().isEmpty() ? GetLanguageIniFile() : LanguageIniOverride();
}

TMainLanguage::TMainLanguage(QWidget *AWindow, QAction *ALangButton, QMenu *ALangMenu)
    : QObject(AWindow), FLocalizer(new TLanguageRes(LanguageIniFile(), this)),
      FMenu(new TLanguageMenu(FLocalizer, ALangMenu, this)),
      FCaptions(std::make_unique<TMainLang>(AWindow))
{
    FMenu->SetLanguageButton(ALangButton);
    FLocalizer->RegisterListener(FCaptions.get());
}

TMainLanguage::~TMainLanguage()
{
    // The captions object is freed with the members, before QObject deletes the localizer, so it
    // must leave the listener list first.
    FLocalizer->UnregisterListener(FCaptions.get());
    ClearPluginTexts();
}

QString TMainLanguage::LoadLanguages()
{
    FLocalizer->LoadLanguages();
    // Taken at once, so that filling the menu or selecting a language cannot replace the load's
    // error.
    const QString error = FLocalizer->LastError();
    FMenu->Fill();
    FLocalizer->SelectStartLanguage(GIniSys.SystemLocale());
    return error;
}

QString TMainLanguage::SaveLanguages()
{
    QString error;
    FLocalizer->SaveLanguages(&error);
    return error;
}

TCaptionRule TMainLanguage::CaptionRule() const
{
    // The rule may outlive the localizer; the guarded pointer then turns null and the English text
    // is returned.
    QPointer<TLanguageRes> localizer(FLocalizer);
    return [localizer](const QString &AsEn, const QString &AsZh, const QString &AsKey) {
        return localizer ? localizer->CaptionByRule(AsEn, AsZh, AsKey) : AsEn;
    };
}

QByteArray TMainLanguage::LegacyCodePage() const
{
    const TLanguage *lang = FLocalizer->CurrentLanguage();
    return LocaleCodePage(lang != nullptr ? lang->iLocaleId : CLocaleEnglish);
}
