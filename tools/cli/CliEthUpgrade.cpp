#include "tools/cli/CliEthUpgrade.h"

#include "fwup/uFwUpSvr.h"
#include "fwup/uFwUpWorkflow.h"
#include "model/uDevice.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Step 3 has no time limit of its own, but the transfer gives up after some 30 s of silence;
// this only bounds a run that would otherwise never end.
constexpr int CMaxRunMs = 60 * 60 * 1000;

struct TUpgrade
{
    TCliModule Module;
    std::shared_ptr<TFwUpWorkflow> Flow;
    bool Started = false;
    bool Ended = false;
    qint64 Acked = 0;
    qint64 Total = 0;
    int LastTenth = -1; // progress is told in tenths

    QString Who() const { return Module.sIp + QLatin1Char(' ') + Module.sMac; }
    // The step that ended the attempt: the first with an error mark, else the last reached.
    int FailedStep() const
    {
        for (int i = 0; i < TFwUpWorkflow::CStepCount; ++i)
            if (Flow->Step(i).IsError)
                return i;
        return -1;
    }
};

void Follow(TUpgrade &AUp, QObject *AContext)
{
    TUpgrade *up = &AUp;
    QObject::connect(up->Flow.get(), &TFwUpWorkflow::stepChanged, AContext, [up](int AiStep) {
        const TFwUpWorkflow::TStep step = up->Flow->Step(AiStep);
        // Count-down ticks are noise on a terminal; notes that change the picture are not.
        if (step.Note.isEmpty() || (!step.IsError && step.Note.contains(QLatin1String("s,"))))
            return;
        CliMessage(QStringLiteral("%1: %2").arg(up->Who(), up->Flow->StepCaption(AiStep)));
    });
    QObject::connect(
        up->Flow.get(), &TFwUpWorkflow::progressChanged, AContext,
        [up](qint64 AiAcked, qint64 AiTotal) {
            up->Acked = AiAcked;
            up->Total = AiTotal;
            const int tenth = AiTotal > 0 ? int(AiAcked * 10 / AiTotal) : 0;
            if (tenth == up->LastTenth)
                return;
            up->LastTenth = tenth;
            CliMessage(QStringLiteral("%1: %2/%3 blocks").arg(up->Who()).arg(AiAcked).arg(AiTotal));
        });
    QObject::connect(up->Flow.get(), &TFwUpWorkflow::attemptEnded, AContext,
                     [up](bool) { up->Ended = true; });
}

void PrintResults(const std::vector<std::unique_ptr<TUpgrade>> &AUps, bool AbJson)
{
    if (AbJson) {
        QJsonArray results;
        for (const auto &up : AUps) {
            QJsonArray steps;
            for (int i = 0; i < TFwUpWorkflow::CStepCount; ++i)
                steps.append(up->Flow->StepCaption(i));
            results.append(QJsonObject{{QStringLiteral("ip"), up->Module.sIp},
                                       {QStringLiteral("mac"), up->Module.sMac},
                                       {QStringLiteral("ok"), up->Flow->Succeeded()},
                                       {QStringLiteral("started"), up->Started},
                                       {QStringLiteral("failedStep"), up->FailedStep() + 1},
                                       {QStringLiteral("steps"), steps},
                                       {QStringLiteral("blocksAcked"), up->Acked},
                                       {QStringLiteral("blocksTotal"), up->Total}});
        }
        const QByteArray doc =
            QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson();
        std::fwrite(doc.constData(), 1, size_t(doc.size()), stdout);
        return;
    }
    for (const auto &up : AUps) {
        QString state = QStringLiteral("OK");
        if (!up->Started)
            state = QStringLiteral("NOT STARTED");
        else if (!up->Flow->Succeeded()) {
            const int step = up->FailedStep();
            state = QStringLiteral("FAILED (%1)")
                        .arg(step >= 0 ? up->Flow->StepCaption(step) : QStringLiteral("stopped"));
        }
        std::printf("%s\t%s\t%s\n", up->Module.sIp.toUtf8().constData(),
                    up->Module.sMac.toUtf8().constData(), state.toUtf8().constData());
    }
}

} // namespace

int RunEthUpgrade(TCliSession &ASession, const TCliOptions &AOptions,
                  const std::vector<TDevice *> &ADevs)
{
    auto svr = std::make_shared<TFwUpSvr>();
    if (ASession.LogSink() != nullptr)
        svr->CreatLogCtrl(ASession.LogSink());
    QObject context;
    std::vector<std::unique_ptr<TUpgrade>> ups;
    for (TDevice *dev : ADevs) {
        auto up = std::make_unique<TUpgrade>();
        up->Module = ASession.ModuleOf(dev);
        up->Flow = std::make_shared<TFwUpWorkflow>(svr);
        up->Flow->setNoChkMac(AOptions.bNoMacCheck);
        Follow(*up, &context);
        // As the device list would: the module's address as it answered, through the local
        // address and binding that heard it.
        up->Started = up->Flow->Start(AOptions.sFile, dev->DsMac(), dev->BindPeerIP(),
                                      dev->BindIP(), dev->BindIndex());
        up->Ended = !up->Started;
        if (!up->Started)
            CliMessage(QStringLiteral("%1: not started (the server could not start, or the "
                                      "file, MAC or address is not usable)")
                           .arg(up->Who()));
        ups.push_back(std::move(up));
    }

    const QDeadlineTimer deadline(CMaxRunMs);
    const auto allEnded = [&ups] {
        return std::all_of(ups.begin(), ups.end(), [](const auto &AUp) { return AUp->Ended; });
    };
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (allEnded() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(50);
    if (!allEnded())
        loop.exec();
    for (auto &up : ups)
        up->Flow->Close(); // leaving the server ends its hold on the workflow

    PrintResults(ups, AOptions.bJson);
    const bool allOk =
        std::all_of(ups.begin(), ups.end(), [](const auto &AUp) { return AUp->Flow->Succeeded(); });
    return allOk ? CExitOk : CExitFailed;
}
