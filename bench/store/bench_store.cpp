// Prints the median time, in microseconds, of opening the delivered command database (the whole
// start-up of TDmDatabase) and of filling a device's query orders from it.
// Usage: bench_store [data.db]   (default: the data.db beside this executable)

#include "model/uOrder.h"
#include "store/uDmDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int CRuns = 51;

double MedianUs(const std::function<void()> &AStep)
{
    std::vector<qint64> ns;
    ns.reserve(CRuns);
    AStep(); // warm the page cache and SQLite's first-use paths
    for (int i = 0; i < CRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        AStep();
        ns.push_back(timer.nsecsElapsed());
    }
    std::nth_element(ns.begin(), ns.begin() + CRuns / 2, ns.end());
    return ns[CRuns / 2] / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString sSource = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : app.applicationDirPath() + QStringLiteral("/data.db");
    // Work on a copy: start-up may write to the file it opens.
    QTemporaryDir dir;
    const QString sDb = dir.filePath(QStringLiteral("data.db"));
    if (!dir.isValid() || !QFile::copy(sSource, sDb)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(sSource));
        return 1;
    }
    try {
        const double fOpenUs = MedianUs([&] {
            TDmDatabase dm(sDb, QString());
            dm.DataModuleCreate();
        });

        TDmDatabase dm(sDb, QString());
        dm.DataModuleCreate();
        TOrders orders;
        const double fOrdersUs = MedianUs([&] { dm.DefQueryOrders(orders); });

        std::printf("data.db: %s\n", qPrintable(sSource));
        std::printf("median of %d runs\n", CRuns);
        std::printf("  open (DataModuleCreate):  %10.1f us\n", fOpenUs);
        std::printf("  DefQueryOrders (%d cmds): %10.1f us\n", orders.Count(), fOrdersUs);
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
