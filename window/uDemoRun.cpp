/*
 * Drives the window without a user, by timers on the event loop. The first transportChanged starts
 * a search, the device list is polled until a row appears, the first module is read, and after a
 * fixed wait the window is grabbed and the program quits. An empty list ends in the same Finish,
 * so a screenshot is attempted either way.
 */
#include "window/uDemoRun.h"

#include "devices/uDevList.h"
#include "window/uMain.h"
#include "window/uMainActions.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {
constexpr int CSearchPollMs = 200;
constexpr int CSearchTries = 25;  // 5 s for the modules to answer
constexpr int CReadWaitMs = 6000; // a read of the delivered command set at the default interval
} // namespace

TDemoRun::TDemoRun(TfrmMain *AForm, const QString &AsScreenshot)
    : QObject(AForm), FForm(AForm), FsScreenshot(AsScreenshot)
{
    // Single-shot, so a later change of transport cannot start a second run.
    connect(
        AForm, &TfrmMain::transportChanged, this,
        [this] { QTimer::singleShot(300, this, &TDemoRun::Start); }, Qt::SingleShotConnection);
}

void TDemoRun::Start()
{
    FForm->Actions()->ActionSearch->trigger();
    AfterSearch(CSearchTries);
}

void TDemoRun::AfterSearch(int AiTriesLeft)
{
    QTreeWidget *list = FForm->DevList()->List();
    // Each retry passes on one try less: 25 polls, 200 ms apart, then 0 falls through to the
    // failure branch.
    if (list->topLevelItemCount() == 0 && AiTriesLeft > 0) {
        QTimer::singleShot(CSearchPollMs, this,
                           [this, AiTriesLeft] { AfterSearch(AiTriesLeft - 1); });
        return;
    }
    if (list->topLevelItemCount() == 0) {
        std::fprintf(stderr, "Vanta: no module answered the search\n");
        Finish();
        return;
    }
    QTreeWidgetItem *first = list->topLevelItem(0);
    list->setCurrentItem(first);
    FForm->DevList()->SetChecked(first, true);
    FForm->QueryDevParams(FForm->DevList()->DevOfItem(first));
    QTimer::singleShot(CReadWaitMs, this, &TDemoRun::Finish);
}

void TDemoRun::Finish()
{
    const QPixmap shot = FForm->grab();
    if (shot.save(FsScreenshot))
        std::printf("screenshot: %s\n", qPrintable(QFileInfo(FsScreenshot).absoluteFilePath()));
    else
        std::fprintf(stderr, "Vanta: cannot write %s\n", qPrintable(FsScreenshot));
    std::fflush(stdout);
    QApplication::quit();
}

void TDemoRun::QuitWhenShown(TfrmMain *AForm)
{
    QObject::connect(
        AForm, &TfrmMain::transportChanged, AForm,
        [] {
            std::printf("shown\n");
            std::fflush(stdout);
            // The zero timer runs quit() from the event loop; called before exec() has started,
            // quit() would have no effect.
            QTimer::singleShot(0, qApp, &QApplication::quit);
        },
        Qt::SingleShotConnection);
}
