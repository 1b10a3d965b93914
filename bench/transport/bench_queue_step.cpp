// CPU time of one queue step with 500 devices, each holding queued orders, on a transport that
// only counts its sends (no sockets). Two kinds of step: every head is sent for the first time,
// and every head is resent.
// Usage: bench_queue_step [DEVICES] [ORDERS_PER_DEVICE]

#include "transport/uTRX.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// A transceiver without a transport: every other operation does nothing.
class TCountingTrx : public TTrx
{
public:
    long Sends = 0;

    TDevice *GetCurrentDev() override { return nullptr; }
    void SetCurrentDev(TDevice *) override {}
    QString GetDevsCaption() override { return {}; }
    void SetTrxParam(const TTrxParam &) override {}
    bool GetIsActive() override { return true; }
    bool SetIsActive(bool AbActive) override { return AbActive; }
    void Search() override {}
    TRichEditCtrl *CreatLogCtrl(TLogSink *) override { return nullptr; }

protected:
    TWireCodec WireCodec() const override { return TWireCodec::Ascii; }
    void LogWarning(const QString &) override {}
    void DoSendStr(TDevice *, const QString &) override { ++Sends; }
};

double CpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int devices = argc > 1 ? std::atoi(argv[1]) : 500;
    const int perDevice = argc > 2 ? std::atoi(argv[2]) : 20;
    constexpr int CSteps = 2000;

    TCountingTrx trx;
    trx.SetQueueParams(3600000, 1 << 30); // never times out: every step is a resend
    for (int d = 0; d < devices; ++d) {
        TDevice *dev = trx.Devices().Add();
        for (int o = 0; o < perDevice; ++o)
            trx.Enqueue(dev, dev->Orders().AddQuery(QStringLiteral("CMD%1").arg(o)));
    }

    std::vector<double> first;
    std::vector<double> resend;
    for (int s = 0; s < CSteps; ++s) {
        for (int d = 0; d < devices; ++d)
            trx.Devices().GetItem(d)->Queue().front()->setOrderStatus(osUnExecuted);
        double t0 = CpuUs();
        trx.tmrSendTimer();
        first.push_back(CpuUs() - t0);
        t0 = CpuUs();
        trx.tmrSendTimer();
        resend.push_back(CpuUs() - t0);
    }
    std::printf("devices %d, orders queued per device %d, %d steps of each kind, %ld sends\n",
                devices, perDevice, CSteps, trx.Sends);
    std::printf("first send of every head: median %.1f us per step (%.3f us per device)\n",
                Median(first), Median(first) / devices);
    std::printf("resend of every head:     median %.1f us per step (%.3f us per device)\n",
                Median(resend), Median(resend) / devices);
    return 0;
}
