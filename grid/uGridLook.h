#pragma once
// How the parameter grid looks: the value styles of command rows, the caption fonts, and the
// pictures of its image list.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>

// Value style of a command row, following the life of its query order.
enum class TValueStyle
{
    Default, // success, not executed: the grid's own look
    Wait,    // read queued or under way: light yellow
    Failure, // failed or timed out: red
    NotRead  // the module's read ended before this row was decided: grey, no values
};

inline const QColor CWaitQueryColor{255, 255, 128};
inline const QColor CQueryFailureColor{Qt::red};
inline const QColor CNotReadColor{224, 224, 224};

// AABase with the background roles of the style (AABase itself for Default).
QPalette ValueStylePalette(TValueStyle AStyle, const QPalette &ABase);

// Captions of the device row and of category rows.
QFont CatgCaptionFont(const QFont &ABase);
// Caption of the selected-devices row (shown in red).
QFont ImpCaptionFont(const QFont &ABase);
inline const QColor CImpCaptionColor{Qt::red};

// Pictures of the grid's image list.
constexpr int CPicDevRow = 0;
constexpr int CPicDevsRow = 1;
constexpr int CPicNotMarked = 4;
constexpr int CPicMarked = 5;
constexpr int CPicLastClicked = 6;
constexpr int CPicNone = -1;
// The picture of that index; a null icon for an unused index.
QIcon GridPicture(int AiIndex);
