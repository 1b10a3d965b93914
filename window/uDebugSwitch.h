#pragma once
// The debug switch: typing exactly "debug=on" into the find field or the send editor turns the
// debug mode on (traffic also logged in hex, the "UI debug" button shown); "debug=off" turns it
// off. Any other text changes nothing.

#include <QObject>

class QAction;

class TDebugSwitch : public QObject
{
    Q_OBJECT
public:
    TDebugSwitch(QAction *AUiDebug, QObject *AParent = nullptr);

    void OnTextEdited(const QString &AsText);

Q_SIGNALS:
    void debugModeChanged(bool AbOn);

private:
    QAction *FUiDebug;
};
