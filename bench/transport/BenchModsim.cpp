/*
 * Runs the simulator as a child process and prepares both sides for it: a port is probed, the file
 * limit is raised before the start so that the child inherits it, and the transceiver is pointed
 * at the same port on loopback.
 */
#include "BenchModsim.h"

#include "transport/uUdpTrx.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUdpSocket>

quint16 BenchFreePort(quint16 AiFrom)
{
    for (quint16 port = AiFrom; port < AiFrom + 1000; ++port) {
        QUdpSocket probe;
        // DontShareAddress makes the bind fail on a port already in use; the probe's destructor
        // frees the port again before the caller uses it.
        if (probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

bool BenchStartModSim(QProcess &AProc, const QStringList &AArgs)
{
    AProc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/modsim"), AArgs);
    // Ten thousand sockets take a while to bind on a busy machine.
    const QDeadlineTimer deadline(60000);
    // Output is collected across reads, since the ready line may arrive in pieces.
    QByteArray out;
    while (!deadline.hasExpired() && AProc.state() != QProcess::NotRunning) {
        AProc.waitForReadyRead(50);
        out += AProc.readAllStandardOutput();
        if (out.contains("modules on"))
            return true;
    }
    return false;
}

rlim_t BenchRaiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

void BenchStopModSim(QProcess &AProc)
{
    AProc.terminate();
    if (!AProc.waitForFinished(3000))
        AProc.kill();
    // Collects the process after a kill; returns at once if it has already ended.
    AProc.waitForFinished(3000);
}

void BenchLoopbackTrx(TUdpTrx &ATrx, quint16 AiPort)
{
    ATrx.UdpSvr()->setAddressSource([](QStringList &AList) {
        AList = {QStringLiteral("127.0.0.1")};
        return 1;
    });
    ATrx.SetTrxParam(TrUdpTrxParam{QStringLiteral("VANTA-FIND"), AiPort, AiPort});
}
