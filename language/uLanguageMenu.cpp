/*
 * Builds the language menu from the localizer's list and marks the active entry. A click only
 * passes the entry's index to SelectLanguage; the check mark, the bold font and the button hint
 * follow when the localizer emits LanguageApplied, which runs ShowActive. Fill sets the same marks
 * itself after a rebuild.
 */
#include "language/uLanguageMenu.h"

#include "language/uLangFlags.h"
#include "language/uLanguageRes.h"
#include "language/uLocaleIds.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>

TLanguageMenu::TLanguageMenu(TLanguageRes *ALocalizer, QMenu *AMenu, QObject *AParent)
    : QObject(AParent), FLocalizer(ALocalizer), FMenu(AMenu)
{
    connect(FLocalizer, &TLanguageRes::LanguageApplied, this, &TLanguageMenu::ShowActive);
    connect(FMenu, &QMenu::triggered, this, &TLanguageMenu::LangMenuItemClick);
}

void TLanguageMenu::Fill()
{
    if (!FMenu)
        return;
    FMenu->clear();
    // Clearing the menu removes its actions but not the group, which is a child of the menu; a
    // repeated Fill would leave the old one behind.
    for (QActionGroup *group :
         FMenu->findChildren<QActionGroup *>(QStringLiteral("dxBarLangGroup")))
        delete group;
    const auto &langs = FLocalizer->Languages();
    if (langs.empty())
        return;
    auto *group = new QActionGroup(FMenu);
    group->setObjectName(QStringLiteral("dxBarLangGroup"));
    group->setExclusive(true);
    auto addEntry = [this, group](const QString &AsCaption, int AiTag, int AiLocaleId) {
        QAction *item = FMenu->addAction(LanguageFlag(AiLocaleId), AsCaption);
        item->setObjectName(QStringLiteral("dxBarLangItem_%1").arg(AiTag + 1));
        // The tag is the index SelectLanguage expects, -1 for English; the object names count one
        // higher, so English is dxBarLangItem_0.
        item->setData(AiTag);
        item->setCheckable(true);
        group->addAction(item);
    };
    addEntry(QStringLiteral("English"), -1, CLocaleEnglish);
    for (size_t i = 0; i < langs.size(); ++i)
        addEntry(TLanguageRes::LanguageName(langs[i]), static_cast<int>(i), langs[i].iLocaleId);
    ShowActive(FLocalizer->ActiveIndex());
}

void TLanguageMenu::LangMenuItemClick(QAction *AItem)
{
    if (AItem == nullptr || !AItem->data().isValid())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FLocalizer->SelectLanguage(AItem->data().toInt());
    QGuiApplication::restoreOverrideCursor();
}

void TLanguageMenu::ShowActive(int AiIndex)
{
    if (FMenu) {
        for (QAction *item : FMenu->actions()) {
            QFont font = item->font();
            // toInt gives 0 for an action without data, which would pass for language 0; isValid
            // keeps it unmarked.
            const bool active = item->data().isValid() && item->data().toInt() == AiIndex;
            font.setBold(active);
            item->setFont(font);
            item->setChecked(active);
        }
    }
    if (FButton)
        FButton->setToolTip(FLocalizer->ActiveLanguageHint());
}
