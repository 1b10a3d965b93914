// The real main window on a real X display (Xvfb): after a module is read into the grid, what
// the screen shows below the grid, in the jobs pane, is the jobs pane and nothing of the grid.
// Offscreen rendering cannot tell: there the window is painted from the widget tree, while on
// a display a row painted outside the grid stays on the screen until something paints over it.

#include "WindowRig.h"
#include "devices/uDevList.h"
#include "grid/uParamGrid.h"
#include "jobsui/uWindowJobs.h"
#include "model/uDevice.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "window/uMainActions.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Pixels of the screen grab that differ from what the widget itself renders.
int DifferingPixels(const QImage &AScreen, const QImage &AOwn)
{
    if (AScreen.size() != AOwn.size())
        return AOwn.width() * AOwn.height();
    int n = 0;
    for (int y = 0; y < AOwn.height(); ++y)
        for (int x = 0; x < AOwn.width(); ++x)
            if (AScreen.pixel(x, y) != AOwn.pixel(x, y))
                ++n;
    return n;
}

} // namespace

class TestMainwinPaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The fault shows only where the window reaches a real screen.
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 qPrintable(QStringLiteral("needs an X display, runs on \"%1\"")
                                .arg(QGuiApplication::platformName())));
    }

    // The size of the report's walk, jobs pane open, one read: the screen below the grid
    // shows the jobs pane as the pane renders itself.
    void nothingOfTheGridBelowIt()
    {
        ModsimProcess sim;
        const quint16 port = FreeUdpPort();
        QVERIFY2(
            sim.start(
                {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--port"),
                 QString::number(port), QStringLiteral("--db"),
                 QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath(QStringLiteral("data.db"))}),
            qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(rig.Prepare(port), qPrintable(rig.Error()));
        QVERIFY2(rig.Open(), qPrintable(rig.Error()));
        TfrmMain *form = rig.Form();
        form->setGeometry(0, 0, 1600, 1000);
        form->Jobs()->ActionJobs->trigger();
        auto *dock = rig.Part<QDockWidget>(QStringLiteral("dockJobs"));
        QVERIFY(dock != nullptr);
        QTRY_VERIFY(dock->isVisible() && form->size() == QSize(1600, 1000));

        form->Actions()->ActionSearch->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->topLevelItemCount(), 1, 10000);
        rig.ClickRow(0, TDevListPane::lcIp); // reads the module into the grid
        TDevice *dev = rig.DevOfRow(0);
        QVERIFY(dev != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(dev->Orders().Count() > 0 && dev->Queue().empty(), 30000);
        QVERIFY(!form->ParamGrid()->CmdRows().isEmpty());
        // Whatever the read left to paint reaches the screen.
        QTest::qWait(300);

        const QRect onScreen(dock->mapToGlobal(QPoint(0, 0)), dock->size());
        QScreen *screen = form->screen();
        QVERIFY(screen->geometry().contains(onScreen));
        const QImage shown =
            screen->grabWindow(0).copy(onScreen).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage own = dock->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int differing = DifferingPixels(shown, own);
        if (differing != 0) {
            const QString dir = QDir::temp().filePath(QStringLiteral("tst_mainwin_paint"));
            QDir().mkpath(dir);
            shown.save(QDir(dir).filePath(QStringLiteral("screen.png")));
            own.save(QDir(dir).filePath(QStringLiteral("pane.png")));
            qWarning("the screen and the pane: %s/screen.png, %s/pane.png", qPrintable(dir),
                     qPrintable(dir));
        }
        QCOMPARE(differing, 0);
        rig.Close();
        QVERIFY(sim.stop());
    }
};

QTEST_MAIN(TestMainwinPaint)
#include "tst_mainwin_paint.moc"
