#pragma once
// The window's languages: the localizer over "Language.ini", the language menu on the language
// button, the window's captions as a listener, and the caption rule for the grid.

#include "ui/uCaptionRule.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class TLanguageMenu;
class TLanguageRes;
class TMainLang;

// Where the window keeps its languages: GetLanguageIniFile() unless set (tests use a folder of
// their own). An empty name restores the default.
void SetLanguageIniFile(const QString &AsFileName);
QString LanguageIniFile();

class TMainLanguage : public QObject
{
    Q_OBJECT

public:
    TMainLanguage(QWidget *AWindow, QAction *ALangButton, QMenu *ALangMenu);
    ~TMainLanguage() override;

    // At window creation: prepares the file, fills the menu, chooses the kept language (-1: the
    // system's). Returns a read or write failure, empty when none.
    QString LoadLanguages();
    // At window end: the languages with everything added since go back to the file.
    QString SaveLanguages();

    TLanguageRes *Localizer() const { return FLocalizer; }
    TCaptionRule CaptionRule() const;
    // The code page of a text file without mark in the active language (GBK for Chinese).
    QByteArray LegacyCodePage() const;

private:
    TLanguageRes *FLocalizer;
    TLanguageMenu *FMenu;
    std::unique_ptr<TMainLang> FCaptions;
};
