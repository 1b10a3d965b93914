#pragma once
// The one file dialog of the upgrade dialog goes through this seam, so tests can answer it.

#include <QString>
#include <functional>

class QWidget;

// Returns the chosen file, or an empty text when cancelled.
using TFwUpOpenFileFn =
    std::function<QString(QWidget *AParent, const QString &AsDir, const QString &AsFilter)>;

// Replaces the platform's open dialog (an empty function restores it).
void SetFwUpOpenFileFn(TFwUpOpenFileFn AFn);
QString FwUpOpenFile(QWidget *AParent, const QString &AsDir, const QString &AsFilter);
