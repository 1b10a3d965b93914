/*
 * Compares each edited text with two exact, case-sensitive words; a match sets the button's
 * visibility, while the flag and the signal follow only when the mode really changes.
 */
#include "window/uDebugSwitch.h"

#include "base/uGlobals.h"

#include <QAction>

TDebugSwitch::TDebugSwitch(QAction *AUiDebug, QObject *AParent)
    : QObject(AParent), FUiDebug(AUiDebug)
{
}

void TDebugSwitch::OnTextEdited(const QString &AsText)
{
    bool on;
    if (AsText == QLatin1String("debug=on"))
        on = true;
    else if (AsText == QLatin1String("debug=off"))
        on = false;
    else
        return;
    FUiDebug->setVisible(on);
    if (GDebugMode == on)
        return;
    GDebugMode = on;
    Q_EMIT debugModeChanged(on);
}
