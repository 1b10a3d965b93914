#pragma once
// What the benchmarks that talk to the simulator share: a free port, the simulator beside the
// benchmark started and waited for, the open file limit raised for its thousands of sockets,
// and a network transceiver on loopback only.

#include <QProcess>
#include <QStringList>
#include <sys/resource.h>

// The first UDP port free on every address from AiFrom on; 0 when none of 1000 is.
quint16 BenchFreePort(quint16 AiFrom);
// Starts modsim (beside this program) with the arguments and waits for its ready line.
bool BenchStartModSim(QProcess &AProc, const QStringList &AArgs);
// Soft file limit up to the hard one; modsim inherits it. The limit in force afterwards.
rlim_t BenchRaiseFileLimit();
// Ends the simulator (terminate, then kill).
void BenchStopModSim(QProcess &AProc);

class TUdpTrx;
// The transceiver binds 127.0.0.1 only and searches with the simulator's word on AiPort.
void BenchLoopbackTrx(TUdpTrx &ATrx, quint16 AiPort);
