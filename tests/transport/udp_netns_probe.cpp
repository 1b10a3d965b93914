// Runs the network transceiver on the machine's own addresses (inside a network namespace made
// by the test): one search, then one read of VER from the module at READ_IP. Prints what it saw
// as one JSON object on stdout. Usage: udp_netns_probe PORT WORD EXPECTED_DEVICES READ_IP

#include "UdpRig.h"
#include "base/uGlobals.h"
#include "base/uProFun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until ADone holds or AiMs pass.
bool WaitFor(const std::function<bool()> &ADone, int AiMs)
{
    QTimer tick; // wakes the loop so the deadline is seen
    tick.start(20);
    const QDeadlineTimer deadline(AiMs);
    while (!ADone() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return ADone();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: udp_netns_probe PORT WORD EXPECTED_DEVICES READ_IP\n");
        return 2;
    }
    const auto port = static_cast<quint16>(args[1].toUInt());
    const int expected = args[3].toInt();
    GShowStream = true;

    TUdpRig rig(port, 500, 3, {});
    rig.Trx.setSSearchWord(args[2]);
    rig.Trx.Search();
    WaitFor([&] { return rig.Trx.Devices().Count() >= expected; }, 5000);

    QJsonObject out;
    QStringList ips;
    GetLocalIpList(ips);
    out[QStringLiteral("localIps")] = QJsonArray::fromStringList(ips);
    QJsonArray devices;
    for (int i = 0; i < rig.Trx.Devices().Count(); ++i) {
        const TDevice *d = rig.Trx.Devices().GetItem(i);
        devices.append(QJsonObject{{QStringLiteral("peerIp"), d->BindPeerIP()},
                                   {QStringLiteral("peerPort"), d->BindPeerPort()},
                                   {QStringLiteral("bindIp"), d->BindIP()},
                                   {QStringLiteral("bindPort"), d->BindPort()},
                                   {QStringLiteral("bindIndex"), d->BindIndex()},
                                   {QStringLiteral("mac"), d->DsMac()}});
    }
    out[QStringLiteral("devices")] = devices;

    if (TDevice *target = rig.DeviceAt(args[4])) {
        rig.QueueQuery(target, QStringLiteral("VER"), 1);
        rig.Trx.tmrSendTimer();
        WaitFor([&] { return !rig.Events.empty(); }, 5000);
        if (!rig.Events.empty())
            out[QStringLiteral("read")] =
                QJsonObject{{QStringLiteral("status"), int(rig.Events[0].Status)},
                            {QStringLiteral("value"), rig.Events[0].Values}};
    }
    QJsonArray log;
    for (const TLogEntry &line : rig.Log())
        log.append(QJsonObject{{QStringLiteral("type"), int(line.LineType)},
                               {QStringLiteral("head"), line.Head},
                               {QStringLiteral("msg"), line.Msg}});
    out[QStringLiteral("log")] = log;
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}
