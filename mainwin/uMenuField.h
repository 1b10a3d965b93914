#pragma once
// A field inside a drop-down menu: its caption before it, as one menu entry.

#include <QMenu>
#include <QString>

class QWidgetAction;

// Adds a bold, inactive header line.
void AddMenuHeader(QMenu *AMenu, const QString &AsCaption);
// Adds "caption  [field]" as one entry; the field is reparented into the entry.
QWidgetAction *AddMenuField(QMenu *AMenu, const QString &AsCaption, QWidget *AField);
