/*
 * Fills a menu with one checkable entry per language and keeps the active one marked. Each entry
 * carries its index in the localizer's list, or -1 for English, so Fill has to run again when that
 * list changes. A click passes the index to the localizer, and its LanguageApplied signal leads
 * back to ShowActive.
 */
#include "mainwin/uLanguageMenu.h"

#include "mainwin/uLangFlags.h"
#include "mainwin/uLanguageRes.h"
#include "mainwin/uLocaleIds.h"

#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>

TLanguageMenu::TLanguageMenu(TLanguageRes *ALocalizer, QWidget *AParent)
    : QMenu(AParent), FLocalizer(ALocalizer)
{
    setObjectName(QStringLiteral("dxBarPopupMenuLang"));
    connect(FLocalizer, &TLanguageRes::LanguageApplied, this, &TLanguageMenu::ShowActive);
    connect(this, &QMenu::triggered, this, &TLanguageMenu::LangMenuItemClick);
}

void TLanguageMenu::Fill()
{
    clear();
    // clear() does not delete the action groups, which are children of the menu; without this each
    // Fill would leave one more behind.
    for (QActionGroup *group : findChildren<QActionGroup *>(QString(), Qt::FindDirectChildrenOnly))
        delete group;
    const auto &langs = FLocalizer->Languages();
    if (langs.empty())
        return;
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    auto addEntry = [this, group](const QString &AsCaption, int AiTag, int AiLocaleId) {
        QAction *item = addAction(LanguageFlag(AiLocaleId), AsCaption);
        item->setObjectName(QStringLiteral("dxBarLangItem_%1").arg(AiLocaleId));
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
    if (AItem == nullptr)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FLocalizer->SelectLanguage(AItem->data().toInt());
    QGuiApplication::restoreOverrideCursor();
}

void TLanguageMenu::ShowActive(int AiIndex)
{
    for (QAction *item : actions()) {
        QFont font = item->font();
        const bool active = item->data().toInt() == AiIndex;
        font.setBold(active);
        item->setFont(font);
        // Sets the check mark here too, so it is right when the language was changed other than by
        // a click. setChecked does not emit triggered, so this starts no new selection.
        item->setChecked(active);
    }
    if (FButton != nullptr)
        FButton->setToolTip(FLocalizer->ActiveLanguageHint());
}
