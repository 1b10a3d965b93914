#include "ui/uMenuField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidgetAction>

void AddMenuHeader(QMenu *AMenu, const QString &AsCaption)
{
    QAction *header = AMenu->addSection(AsCaption);
    header->setEnabled(false);
    // Named, so that a language change finds it.
    header->setObjectName(AMenu->objectName() + QStringLiteral("_Header"));
}

QWidgetAction *AddMenuField(QMenu *AMenu, const QString &AsCaption, QWidget *AField)
{
    auto *row = new QWidget(AMenu);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    auto *label = new QLabel(AsCaption, row);
    label->setObjectName(AField->objectName() + QStringLiteral("_Label"));
    label->setMinimumWidth(48);
    label->setBuddy(AField);
    AField->setParent(row);
    layout->addWidget(label);
    layout->addWidget(AField, 1);
    auto *entry = new QWidgetAction(AMenu);
    // The entry's text is what a screen reader says for the menu item.
    entry->setObjectName(AField->objectName() + QStringLiteral("_Entry"));
    entry->setText(AsCaption);
    entry->setDefaultWidget(row);
    AMenu->addAction(entry);
    return entry;
}
