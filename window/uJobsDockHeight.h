#pragma once
// The height of the jobs pane at the bottom of the window: small while it only shows (an empty
// pane or the last job's results), taller while a job runs, so the grid and the log keep their
// room on a small screen.

#include <QObject>

class QDockWidget;
class QMainWindow;
class TWindowJobs;

class TJobsDockHeight : public QObject
{
public:
    TJobsDockHeight(QMainWindow *AWindow, TWindowJobs *AJobs);

    // The pane's heights for a window AiHeight pixels tall.
    static int IdleHeight(int AiHeight);
    static int RunningHeight(int AiHeight);

private:
    void Fit(bool AbGrow);

    QMainWindow *FWindow;
    TWindowJobs *FJobs;
};
