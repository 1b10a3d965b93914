#include "devices/uSweepBar.h"

#include "ui/uIcons.h"
#include "ui/uNamed.h"
#include "ui/uReachResStr.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>

namespace {
constexpr int CBarWidth = 140;
} // namespace

TSweepBar::TSweepBar(QWidget *AParent)
    : QWidget(AParent),
      cxProgressBarSweep(Named(new QProgressBar(this), QStringLiteral("cxProgressBarSweep"))),
      cxButtonStopSweep(Named(new QToolButton(this), QStringLiteral("cxButtonStopSweep"))),
      FEscape(new QShortcut(QKeySequence(Qt::Key_Escape), this))
{
    Named(this, QStringLiteral("cxSweepBar"));
    cxProgressBarSweep->setFixedWidth(CBarWidth);
    cxProgressBarSweep->setTextVisible(true);
    cxButtonStopSweep->setIcon(VantaIcon(QStringLiteral("process-stop"), QStringLiteral("clear")));
    cxButtonStopSweep->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cxButtonStopSweep->setFocusPolicy(Qt::StrongFocus);
    // Escape anywhere in the window while the search runs; the shortcut lives only then.
    FEscape->setContext(Qt::WindowShortcut);
    FEscape->setEnabled(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(cxProgressBarSweep);
    layout->addWidget(cxButtonStopSweep);
    connect(cxButtonStopSweep, &QToolButton::clicked, this, &TSweepBar::stopRequested);
    connect(FEscape, &QShortcut::activated, this, &TSweepBar::stopRequested);
    RetranslateUi();
}

void TSweepBar::Begin(quint64 AiTotal)
{
    cxProgressBarSweep->setRange(0, int(std::min<quint64>(AiTotal, INT_MAX)));
    cxProgressBarSweep->setValue(0);
    FbRunning = true;
    FEscape->setEnabled(true);
    Q_EMIT runningChanged(true);
}

void TSweepBar::Progress(quint64 AiDone, quint64 AiTotal)
{
    if (cxProgressBarSweep->maximum() != int(std::min<quint64>(AiTotal, INT_MAX)))
        cxProgressBarSweep->setMaximum(int(std::min<quint64>(AiTotal, INT_MAX)));
    cxProgressBarSweep->setValue(int(std::min<quint64>(AiDone, INT_MAX)));
}

void TSweepBar::End()
{
    if (!FbRunning)
        return;
    FbRunning = false;
    FEscape->setEnabled(false);
    Q_EMIT runningChanged(false);
}

void TSweepBar::RetranslateUi()
{
    cxButtonStopSweep->setText(GetResStr(resCptStopSweep));
    cxButtonStopSweep->setToolTip(GetResStr(resHintStopSweep));
    cxProgressBarSweep->setFormat(GetResStr(resSweepProgress));
}
