/*
 * Adds the action first, because only then does the tool bar have a button for it to name.
 */
#include "ui/uNamed.h"

QWidget *AddNamedAction(QToolBar *ABar, QAction *AAction)
{
    ABar->addAction(AAction);
    QWidget *button = ABar->widgetForAction(AAction);
    if (button != nullptr) {
        button->setObjectName(QStringLiteral("btn") + AAction->objectName());
        button->setAccessibleDescription(AAction->objectName());
    }
    return button;
}
