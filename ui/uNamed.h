#pragma once
// Every named part of the window carries its name twice: as objectName (tests and the
// component inspector find it so) and as accessible description (accessibility tools do).

#include <QAction>
#include <QToolBar>
#include <QWidget>

template <typename T> T *Named(T *AObject, const QString &AsName)
{
    AObject->setObjectName(AsName);
    if constexpr (std::is_base_of_v<QWidget, T>)
        AObject->setAccessibleDescription(AsName);
    return AObject;
}

// Adds the action to the tool bar; its button is named after the action too.
QWidget *AddNamedAction(QToolBar *ABar, QAction *AAction);
