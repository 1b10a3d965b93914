// Appends per second and memory growth of a burst of log entries, bounded against unbounded,
// with and without a view. Each run is a child process of its own, so its RSS growth is not
// blurred by memory an earlier run left to the allocator.
//
//   QT_QPA_PLATFORM=offscreen bench_log [--runs N] [--entries N]

#include "log/uRichEditCtrl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One row of the comparison. Bounded keeps the sink's default line limit, and View decides whether
// the sink writes into a shown QPlainTextEdit or runs without a widget.
struct TVariant
{
    const char *Name;
    bool Bounded;
    bool View;
};

// The position in this table is the value passed as --child, so parent and child agree on a
// variant because both run the same executable.
const TVariant CVariants[] = {
    {"bounded, document only", true, false},
    {"unbounded, document only", false, false},
    {"bounded, QPlainTextEdit", true, true},
    {"unbounded, QPlainTextEdit", false, true},
};

// Resident memory of this process in KiB, or -1 when the status file can't be opened or has no
// VmRSS line. From "VmRSS:   51200 kB" the label's six characters are dropped, trimming leaves
// "51200 kB", and the part before the space gives 51200.
long RssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A blank line would still hold its line break, so an empty result from readLine means the end
    // of the file or an error.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// One burst in this process; prints "entries_per_s rss_growth_kib lines".
int RunOnce(const TVariant &AVariant, int AiEntries)
{
    // The view is declared before the sink, so it is destroyed after it: the sink works on the
    // view's document.
    std::unique_ptr<QPlainTextEdit> view;
    std::unique_ptr<TLogSink> sink;
    if (AVariant.View) {
        view = std::make_unique<QPlainTextEdit>();
        view->setReadOnly(true);
        view->resize(900, 600);
        view->show();
        sink = std::make_unique<TLogSink>(view->document());
        // Following the tail on each append makes the view variants pay for scrolling as well as
        // for the text.
        QObject::connect(sink.get(), &TLogSink::linesAppended, view.get(), [&view] {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        });
    } else {
        sink = std::make_unique<TLogSink>();
    }
    // "Unbounded" here means the limit is raised to CMaxLinesLimit, not removed.
    if (!AVariant.Bounded)
        sink->setMaxLines(TLogSink::CMaxLinesLimit);

    TRichEditCtrl log(sink.get());
    log.setHeadFilter(CDefHeadFilter);
    log.setMsgFontSize(12);
    log.setWhois(QStringLiteral("192.168.1.10:48899 <- 192.168.1.23:48899"));
    // Pending show and paint events are handled before the baseline is read, so setting up the
    // window doesn't count as growth of the log.
    QCoreApplication::processEvents();
    const long iRssBefore = RssKiB();

    // The UDP server logs each datagram as one entry on the UI thread; the flush timer fires
    // whenever the event loop gets a turn, here every flush interval.
    const qint64 iFlushNs = std::chrono::nanoseconds(TLogSink::CFlushInterval).count();
    QElapsedTimer clock;
    clock.start();
    qint64 iNextFlush = iFlushNs;
    for (int i = 0; i < AiEntries; ++i) {
        log.AddRxOk(QStringLiteral("+OK=192.168.1.23,255.255.255.0,192.168.1.1,%1").arg(i), haAsc);
        if (clock.nsecsElapsed() >= iNextFlush) {
            sink->Flush();
            QCoreApplication::processEvents();
            // The next flush is due one interval after this one has ended, so a slow flush isn't
            // followed by a series of catch-up flushes.
            iNextFlush = clock.nsecsElapsed() + iFlushNs;
        }
    }
    // Entries added since the last timed flush are still waiting; flushing them before the clock
    // is read puts their cost in the rate and their lines in the count.
    sink->Flush();
    QCoreApplication::processEvents();
    const double dSeconds = clock.nsecsElapsed() / 1e9;
    const long iRssAfter = RssKiB();
    // RunAll splits this line at the spaces and accepts exactly three fields, so nothing else may
    // be printed to stdout in a child.
    std::printf("%.0f %ld %d\n", AiEntries / dSeconds, iRssAfter - iRssBefore, sink->LineCount());
    return 0;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the two middle
// values: 1, 2, 3, 10 gives 2.5. The list must not be empty, which main ensures by raising the run
// count to at least 1.
double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// Runs the variants one after another and stops with 1 at the first child that fails.
int RunAll(const QString &AsSelf, int AiRuns, int AiEntries)
{
    std::printf("log burst: %d entries (head line + message line each), flush every %lld ms, "
                "median of %d runs, bound %d lines\n",
                AiEntries, static_cast<long long>(TLogSink::CFlushInterval.count()), AiRuns,
                TLogSink::CDefMaxLines);
    std::printf("%-28s %14s %16s %14s %10s\n", "variant", "entries/s", "us/entry", "RSS growth MiB",
                "lines");
    for (int v = 0; v < int(std::size(CVariants)); ++v) {
        std::vector<double> rates, rss;
        int iLines = 0;
        for (int r = 0; r < AiRuns; ++r) {
            QProcess child;
            // Error text from the child goes straight to the terminal, while its stdout stays
            // captured for parsing.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(AsSelf, {QStringLiteral("--child"), QString::number(v),
                                 QStringLiteral("--entries"), QString::number(AiEntries)});
            if (!child.waitForFinished(10 * 60 * 1000) || child.exitCode() != 0) {
                std::fprintf(stderr, "run of variant %d failed\n", v);
                return 1;
            }
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (f.size() != 3)
                return 1;
            rates.push_back(f[0].toDouble());
            rss.push_back(f[1].toDouble() / 1024.0);
            // The line count is that of the last run, unlike the rate and the memory, which are
            // medians.
            iLines = f[2].toInt();
        }
        const double dRate = Median(rates);
        // The time per entry is the inverse of the median rate: 250,000 entries/s gives 4.0 us.
        std::printf("%-28s %14.0f %16.1f %14.1f %10d\n", CVariants[v].Name, dRate, 1e6 / dRate,
                    Median(rss), iLines);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("runs per variant"),
                                  QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption entries(QStringLiteral("entries"), QStringLiteral("burst size"),
                                     QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption child(QStringLiteral("child"), QStringLiteral("internal"),
                                   QStringLiteral("variant"));
    parser.addOptions({runs, entries, child});
    parser.addHelpOption();
    parser.process(app);
    // Text that isn't a number converts to 0, which becomes a burst of 1, so the rate is never
    // computed from zero entries.
    const int iEntries = std::max(1, parser.value(entries).toInt());
    if (parser.isSet(child)) {
        const int v = parser.value(child).toInt();
        if (v < 0 || v >= int(std::size(CVariants)))
            return 2;
        return RunOnce(CVariants[v], iEntries);
    }
    return RunAll(QCoreApplication::applicationFilePath(), std::max(1, parser.value(runs).toInt()),
                  iEntries);
}
