#include "window/uJobsDockHeight.h"

#include "jobsui/uWindowJobs.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int CIdleMin = 120;
constexpr int CIdleMax = 200;
} // namespace

TJobsDockHeight::TJobsDockHeight(QMainWindow *AWindow, TWindowJobs *AJobs)
    : QObject(AWindow), FWindow(AWindow), FJobs(AJobs)
{
    // After the dock's own showing: the window's layout has placed it by then.
    connect(FJobs->Dock(), &QDockWidget::visibilityChanged, this, [this](bool AbVisible) {
        if (AbVisible)
            QTimer::singleShot(0, this, [this] { Fit(FJobs->IsRunning()); });
    });
    connect(FJobs, &TWindowJobs::started, this,
            [this] { QTimer::singleShot(0, this, [this] { Fit(true); }); });
}

int TJobsDockHeight::IdleHeight(int AiHeight)
{
    return std::clamp(AiHeight / 5, CIdleMin, CIdleMax);
}

int TJobsDockHeight::RunningHeight(int AiHeight)
{
    return std::max(AiHeight / 3, IdleHeight(AiHeight));
}

void TJobsDockHeight::Fit(bool AbGrow)
{
    QDockWidget *dock = FJobs->Dock();
    if (!dock->isVisible() || dock->isFloating())
        return;
    const int height = FWindow->height();
    // A pane the user made taller is not shrunk; a running job only ever grows it.
    const int wanted =
        AbGrow ? std::max(dock->height(), RunningHeight(height)) : IdleHeight(height);
    FWindow->resizeDocks({dock}, {wanted}, Qt::Vertical);
}
