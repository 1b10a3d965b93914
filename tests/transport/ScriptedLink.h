#pragma once
// A module and the network in front of it, on a simulated clock: every send is answered by a
// module that holds real values, and each copy of an answer reaches the transceiver when the
// network's plan says, in any order the plan likes (late first copies, repeats, losses, strays).
// The transceiver's timer is stepped on the same clock, so every run is exact and repeatable.

#include "FakeTrx.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <random>
#include <vector>

struct TScriptedModule
{
    QString sMac = QStringLiteral("02A5C0000001");
    QMap<QString, QStringList> Values; // command -> fields
    QStringList Refused;               // commands whose save is refused
    QStringList Answered;              // every answer it gave, in order
    QStringList Accepted;              // "CMD=values" of every save it took
    // "AT+Z" is answered "+OK", then the module hears nothing for this long (-1: never again).
    int iRestartMs = -1;
    int iRestarts = 0;

    // The module's answer to one command line ("AT+CMD" or "AT+CMD=v").
    QString Answer(const QString &AsLine);
};

// When the copies of one answer arrive, in ms after the send; none: lost. AiCopy counts the sends
// of the same text in a row (0 for the first, 1 for the first resend...).
using TDeliveryPlan = std::function<std::vector<int>(int AiCopy, std::mt19937 &ARandom)>;

class TScriptedLink
{
public:
    TScriptedLink(TFakeTrx &ATrx, TDevice *ADev, TScriptedModule &AModule, TDeliveryPlan APlan,
                  unsigned ASeed);
    // Stale answers already under way before the first send (a previous run's).
    void Inject(const QString &AsAnswer, int AiAtMs);
    // The chance that, ahead of an answer, one of the module's last 8 earlier answers arrives
    // again (a stray copy from long ago).
    void SetStaleChance(double AdP) { FdStale = AdP; }
    // Runs the clock until the device's queue is empty or AiMaxMs pass; false on the latter.
    bool RunUntilDrained(int AiIntervalMs, int AiMaxMs);
    int NowMs() const { return FiNowMs; }

private:
    struct TArrival
    {
        int iAtMs;
        QString sText;
    };
    TFakeTrx &FTrx;
    TDevice *FDev;
    TScriptedModule &FModule;
    TDeliveryPlan FPlan;
    std::mt19937 FRandom;
    std::vector<TArrival> FInFlight;
    int FiNowMs = 0;
    QString FsLastSent;
    double FdStale = 0.0;
    int FiCopy = 0;
    int FiSilentUntil = 0; // restarting until then; -1: for good
};
