#pragma once
// The language menu: "English" and one entry per language of the file, with flags; the active
// entry in bold. Picking an entry selects that language.

#include <QMenu>

class QAction;
class TLanguageRes;

class TLanguageMenu : public QMenu
{
    Q_OBJECT

public:
    TLanguageMenu(TLanguageRes *ALocalizer, QWidget *AParent = nullptr);

    // Rebuilds the entries from the localizer's languages; none when the file has no language.
    void Fill();
    // The tool bar action whose hint names the active language.
    void SetLanguageButton(QAction *AButton) { FButton = AButton; }

    void LangMenuItemClick(QAction *AItem);

private:
    void ShowActive(int AiIndex);

    TLanguageRes *FLocalizer;
    QAction *FButton = nullptr;
};
