#pragma once
// The progress of a search by address in the device list's tool bar: a bar of addresses done
// and a Stop button (Escape stops too, anywhere in the window). Shown only while one runs.

#include <QWidget>

class QProgressBar;
class QShortcut;
class QToolButton;

class TSweepBar : public QWidget
{
    Q_OBJECT
public:
    explicit TSweepBar(QWidget *AParent = nullptr);

    QProgressBar *Bar() const { return cxProgressBarSweep; }
    QToolButton *StopButton() const { return cxButtonStopSweep; }
    bool Running() const { return FbRunning; }

    void Begin(quint64 AiTotal);
    void Progress(quint64 AiDone, quint64 AiTotal);
    void End();
    void RetranslateUi();

Q_SIGNALS:
    void stopRequested();
    // Shown or hidden (the tool bar shows the action that holds this bar).
    void runningChanged(bool AbRunning);

private:
    QProgressBar *cxProgressBarSweep;
    QToolButton *cxButtonStopSweep;
    QShortcut *FEscape;
    bool FbRunning = false;
};
