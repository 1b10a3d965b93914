#pragma once
// The main window's texts in the active language: tool bar actions, the device list and its
// menu, the search and serial drop-downs, the export and import panels, the group captions,
// the inspector's title, and — through their own hooks — the grid's captions, the quick-action
// buttons and the plug-ins' entries and windows. Components are found by name, so a part that is
// missing (a window built without it) is skipped.

#include "language/uLanguageRes.h"

#include <QPointer>
#include <QWidget>

class TMainLang : public ITranslationListener
{
public:
    explicit TMainLang(QWidget *AWindow) : FWindow(AWindow) {}

    void TranslationChanged() override;

private:
    void ApplyCaptions();
    void RetranslateParts();

    QPointer<QWidget> FWindow;
};
