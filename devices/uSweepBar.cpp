/*
 * Shows a running search as a progress bar with a Stop button, and turns Escape in its window into
 * the same stop request. The owner of the search calls Begin, then Progress as often as it likes,
 * then End. Begin installs the event filter on the window and End takes it off. stopRequested only
 * asks: the bar counts as running until End is called.
 */
#include "devices/uSweepBar.h"

#include "ui/uDevResStr.h"
#include "ui/uIcons.h"
#include "ui/uNamed.h"
#include "ui/uReachResStr.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QToolButton>

namespace {
constexpr int CBarWidth = 140;
} // namespace

TSweepBar::TSweepBar(QWidget *AParent)
    : QWidget(AParent),
      cxProgressBarSweep(Named(new QProgressBar(this), QStringLiteral("cxProgressBarSweep"))),
      cxButtonStopSweep(Named(new QToolButton(this), QStringLiteral("cxButtonStopSweep")))
{
    Named(this, QStringLiteral("cxSweepBar"));
    cxProgressBarSweep->setFixedWidth(CBarWidth);
    cxProgressBarSweep->setTextVisible(true);
    cxButtonStopSweep->setIcon(VantaIcon(QStringLiteral("process-stop"), QStringLiteral("clear")));
    cxButtonStopSweep->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A tool button takes focus by Tab only unless told otherwise; this adds the mouse click.
    cxButtonStopSweep->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(cxProgressBarSweep);
    layout->addWidget(cxButtonStopSweep);
    connect(cxButtonStopSweep, &QToolButton::clicked, this, &TSweepBar::stopRequested);
    RetranslateUi();
}

// QProgressBar counts in int, so a total of 5000000000 is capped at 2147483647. A total of 0 gives
// the range 0 to 0, which Qt draws as a busy bar.
void TSweepBar::Begin(quint64 AiTotal)
{
    cxProgressBarSweep->setRange(0, int(std::min<quint64>(AiTotal, INT_MAX)));
    cxProgressBarSweep->setValue(0);
    FbRunning = true;
    // Escape reaches the window when the widget that had it did not take it: a list, a button,
    // a field that leaves Escape alone; an edited grid cell keeps its own.
    FWindow = window();
    if (FWindow != nullptr)
        FWindow->installEventFilter(this);
    Q_EMIT runningChanged(true);
}

void TSweepBar::Progress(quint64 AiDone, quint64 AiTotal)
{
    // The maximum goes first because QProgressBar ignores a value above its range.
    if (cxProgressBarSweep->maximum() != int(std::min<quint64>(AiTotal, INT_MAX)))
        cxProgressBarSweep->setMaximum(int(std::min<quint64>(AiTotal, INT_MAX)));
    cxProgressBarSweep->setValue(int(std::min<quint64>(AiDone, INT_MAX)));
}

void TSweepBar::End()
{
    // A second End, or one without Begin, does nothing, so listeners do not get a stray
    // runningChanged(false).
    if (!FbRunning)
        return;
    // Cleared before the signal, so a listener that asks Running() gets false.
    FbRunning = false;
    // The pointer is null if the window was destroyed during the run.
    if (FWindow != nullptr)
        FWindow->removeEventFilter(this);
    FWindow = nullptr;
    Q_EMIT runningChanged(false);
}

// Taking the key keeps the window from acting on it too, as a dialog would by closing. A held key
// repeats, so stopRequested may come several times in one run.
bool TSweepBar::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (FbRunning && AWatched == FWindow && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Escape) {
        Q_EMIT stopRequested();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TSweepBar::RetranslateUi()
{
    cxButtonStopSweep->setText(GetResStr(resCptStopSweep));
    cxButtonStopSweep->setToolTip(GetResStr(resHintStopSweep));
    cxProgressBarSweep->setFormat(GetResStr(resSweepProgress));
    cxProgressBarSweep->setAccessibleName(GetResStr(resAccSweepProgress));
}
