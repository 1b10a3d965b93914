#pragma once
// What the parameter grid keeps in its rows, shared by the files that make up the grid.

#include <QString>
#include <Qt>

namespace ParamGridRoles {

constexpr int CRoleName = Qt::UserRole;
constexpr int CRoleKind = Qt::UserRole + 1;
constexpr int CRoleExpand = Qt::UserRole + 2;  // a category row starts expanded
constexpr int CRoleOrder = Qt::UserRole + 3;   // a command row's query order
constexpr int CRoleStyle = Qt::UserRole + 4;   // a command row's value style
constexpr int CRolePicture = Qt::UserRole + 5; // picture of a command row's first cell
constexpr int CRoleRead = Qt::UserRole + 6;    // a read of the row was decided: cells show it

// A key as the log and screen readers get it.
inline const QString CMaskedValue = QStringLiteral("******");

} // namespace ParamGridRoles
