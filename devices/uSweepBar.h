#pragma once
// The progress of a search by address in the device list's tool bar: a bar of addresses done
// and a Stop button (Escape stops too, anywhere in the window where no field takes the key for
// itself, as an edited grid cell does). Shown only while one runs.

#include <QPointer>
#include <QWidget>

class QProgressBar;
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

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

Q_SIGNALS:
    void stopRequested();
    // Shown or hidden (the tool bar shows the action that holds this bar).
    void runningChanged(bool AbRunning);

private:
    QProgressBar *cxProgressBarSweep;
    QToolButton *cxButtonStopSweep;
    QPointer<QWidget> FWindow; // whose Escape stops, while running
    bool FbRunning = false;
};
