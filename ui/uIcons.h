#pragma once
// Pictures of the window: the desktop's icon theme where it has the picture, our own small
// drawings otherwise, so the window looks right on a bare machine too.

#include <QIcon>
#include <QString>

// AsThemeName: a freedesktop icon name; AsOwnName: a file of ours under :/vanta/icons/ without
// ".svg".
QIcon VantaIcon(const QString &AsThemeName, const QString &AsOwnName);
// One of our own pictures only (the device row states must look alike on every desktop).
QIcon OwnIcon(const QString &AsOwnName);
// Registers our own pictures; called once before the first window is built.
void InitVantaIcons();
