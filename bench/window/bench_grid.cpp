// The parameter grid: time to build it for the delivered database and for a generated one of
// 500 commands (window shown offscreen, until the first paint is done), and the time from a
// click on a module to the last read row coloured, against one prompt simulated module.
// Usage: bench_grid [--shot FILE.png]   (run offscreen: QT_QPA_PLATFORM=offscreen)
// data.db and modsim are taken from beside this program.

#include "bench/transport/BenchModsim.h"
#include "grid/uParamGrid.h"
#include "grid/uPfmToolBar.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "tests/grid/GridFixture.h"
#include "transport/uUdpTrx.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int CBuildRuns = 15;
constexpr int CReadRuns = 5;

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

QString En(const QString &AsEn, const QString &, const QString &)
{
    return AsEn;
}

// The grid as the window shows it: in its group, the quick-action bar below.
struct TGridView
{
    explicit TGridView(const QString &AsDb) : Db(AsDb, QString()), Log(&Sink)
    {
        Db.DataModuleCreate();
        auto *lay = new QVBoxLayout(&Group);
        Grid = new TParamGrid(Db, &Log, En);
        Bar = new TPfmToolBar(Db, En);
        lay->addWidget(Grid, 1);
        lay->addWidget(Bar);
        Grid->SetPfmToolBar(Bar, nullptr);
        QObject::connect(Grid, &TParamGrid::paramGroupCaptionChanged, &Group, &QGroupBox::setTitle);
        Group.setTitle(QStringLiteral("Params"));
        Group.resize(760, 900);
        Group.show();
    }
    TDmDatabase Db;
    TLogSink Sink;
    TRichEditCtrl Log;
    QGroupBox Group;
    TParamGrid *Grid;
    TPfmToolBar *Bar;
};

// One build of the grid for a module that reads nothing back, until it is painted.
double BuildOnce(TGridView &AView, TUdpTrx &ATrx, TDevice *ADev)
{
    ATrx.ClearQueue(ADev);
    QElapsedTimer clock;
    clock.start();
    AView.Grid->QueryDevParams(ADev);
    AView.Grid->viewport()->repaint();
    QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    return ms;
}

void BenchBuild(const char *AsWhat, const QString &AsDb)
{
    TGridView view(AsDb);
    TUdpTrx trx;
    trx.SetQueueParams(3600000, 3);
    view.Grid->SetSend(&trx);
    TDevice *dev = trx.Devices().Add();
    dev->setDsMac(QStringLiteral("02A5C0000001"));
    std::vector<double> runs;
    for (int i = 0; i < CBuildRuns; ++i)
        runs.push_back(BuildOnce(view, trx, dev));
    std::printf("build %-28s %4d command rows: median %7.1f ms, first %7.1f ms (%d runs)\n", AsWhat,
                int(view.Grid->CmdRows().size()), Median(runs), runs.front(), CBuildRuns);
}

// Click (QueryDevParams) to the last queued row coloured by its decided read.
void BenchRead(const QString &AsDb, const QString &AsShot)
{
    const quint16 port = BenchFreePort(23000);
    QProcess sim;
    if (!port || !BenchStartModSim(sim, {QStringLiteral("--count"), QStringLiteral("1"),
                                         QStringLiteral("--port"), QString::number(port),
                                         QStringLiteral("--db"), AsDb})) {
        std::printf("read: modsim did not start\n");
        return;
    }
    TGridView view(AsDb);
    TUdpTrx trx;
    trx.SetQueueParams(2000, 3);
    trx.CreatLogCtrl(&view.Sink);
    BenchLoopbackTrx(trx, port);
    view.Grid->SetSend(&trx);
    view.Bar->SetSend(&trx);
    QTreeWidgetItem *lastRow = nullptr;
    QElapsedTimer clock;
    double lastMs = 0;
    trx.RegisterOnRcvQuery([&](TDevice *ADev, TQueryOrder *AOrder) {
        view.Grid->OnDevRcvQuery(ADev, AOrder);
        if (view.Grid->GridRowByName(TQueryOrder::GetCmdRowName(AOrder->sCmdWord())) == lastRow) {
            view.Grid->viewport()->repaint();
            lastMs = clock.nsecsElapsed() / 1e6;
        }
    });
    trx.Search();
    const QDeadlineTimer found(5000);
    while (trx.Devices().Count() == 0 && !found.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (trx.Devices().Count() == 0) {
        std::printf("read: the module did not answer the search\n");
        return;
    }
    TDevice *dev = trx.Devices().GetItem(0);
    dev->setDbChecked(true);
    int iRows = 0;
    // Reads with the pairing checks (the MAC known, as after a search), then the same without
    // them (a module whose MAC is unknown takes the plain queue): what the checks cost.
    const QString mac = dev->DsMac();
    std::vector<double> checked;
    std::vector<double> plain;
    for (int i = 0; i < 2 * CReadRuns; ++i) {
        std::vector<double> &runs = i < CReadRuns ? checked : plain;
        dev->setDsMac(i < CReadRuns ? mac : QString());
        lastMs = 0;
        clock.start();
        view.Grid->QueryDevParams(dev);
        iRows = int(dev->Queue().size());
        lastRow = view.Grid->GridRowByName(
            TQueryOrder::GetCmdRowName(dev->Queue().back()->AsQuery()->sCmdWord()));
        const QDeadlineTimer done(30000);
        while (lastMs == 0 && !done.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        runs.push_back(lastMs);
    }
    dev->setDsMac(mac);
    const double withChecks = Median(checked);
    const double without = Median(plain);
    std::printf("read one prompt module (%d rows): click to last row coloured median %7.1f ms "
                "(%d runs; the first, with the sync, %.1f ms)\n",
                iRows, withChecks, CReadRuns, checked.front());
    std::printf("  the same without the pairing checks (MAC unknown): median %7.1f ms; the checks "
                "add %+.1f %%\n",
                without, without > 0 ? (withChecks / without - 1.0) * 100.0 : 0.0);
    if (!AsShot.isEmpty()) {
        view.Grid->RefreshSelectedDevsRow();
        view.Grid->GridRowByName(QStringLiteral("cxGrid_Catg_WifiAp"))->setExpanded(true);
        const QDeadlineTimer settle(3000);
        while (!dev->Queue().empty() && !settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        view.Grid->scrollToTop();
        std::printf("screenshot: %s (%s)\n", qPrintable(AsShot),
                    view.Group.grab().save(AsShot) ? "written" : "NOT written");
        // The lower half, and the window at a narrow width.
        QString sMore = AsShot;
        sMore.replace(QStringLiteral(".png"), QStringLiteral("-bottom.png"));
        view.Grid->scrollToBottom();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        view.Group.grab().save(sMore);
        sMore.replace(QStringLiteral("-bottom.png"), QStringLiteral("-narrow.png"));
        view.Group.resize(480, 700);
        view.Grid->scrollToTop();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        view.Group.grab().save(sMore);
    }
    sim.terminate();
    sim.waitForFinished(3000);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int iShot = int(args.indexOf(QStringLiteral("--shot")));
    const QString sShot = iShot > 0 ? args.value(iShot + 1) : QString();
    const QString sDelivered = QCoreApplication::applicationDirPath() + QStringLiteral("/data.db");
    QTemporaryDir dir;
    const QString sCopy = dir.filePath(QStringLiteral("data.db"));
    QFile::copy(sDelivered, sCopy);
    QFile::setPermissions(sCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString sGenerated = dir.filePath(QStringLiteral("generated.db"));
    MakeGridDb(sGenerated, GeneratedGridSql(500));

    BenchBuild("delivered database", sCopy);
    BenchBuild("generated, 500 commands", sGenerated);
    BenchRead(sCopy, sShot);
    return 0;
}
