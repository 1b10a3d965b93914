#pragma once
// A field inside a drop-down menu: its caption before it, as one menu entry.

#include <QMenu>
#include <QString>

class QWidgetAction;

// Adds a bold, inactive header line, named after the menu with "_Header".
void AddMenuHeader(QMenu *AMenu, const QString &AsCaption);
// Adds "caption  [field]" as one entry; the field is reparented into the entry, its caption
// named after the field with "_Label".
QWidgetAction *AddMenuField(QMenu *AMenu, const QString &AsCaption, QWidget *AField);
