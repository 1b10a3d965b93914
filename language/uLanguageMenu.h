#pragma once
// The language menu: "English" and one entry per language of the file, with flags, all in one
// exclusive group; the active entry in bold. Picking an entry selects that language.

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

class TLanguageRes;

class TLanguageMenu : public QObject
{
    Q_OBJECT

public:
    // Fills AMenu (owned by the caller) with the localizer's languages.
    TLanguageMenu(TLanguageRes *ALocalizer, QMenu *AMenu, QObject *AParent = nullptr);

    // Rebuilds the entries; none when the file has no language.
    void Fill();
    // The tool bar action whose hint names the active language.
    void SetLanguageButton(QAction *AButton) { FButton = AButton; }
    QMenu *Menu() const { return FMenu; }

    void LangMenuItemClick(QAction *AItem);

private:
    void ShowActive(int AiIndex);

    TLanguageRes *FLocalizer;
    QPointer<QMenu> FMenu;
    QPointer<QAction> FButton;
};
