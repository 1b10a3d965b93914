#pragma once
// The command line's session: owns the one transceiver (network or serial), finds modules,
// runs a device's send queue until it is empty, and listens for raw replies. Everything runs on
// the event loop of the calling thread; each wait is bounded.

#include "base/uAddressTargets.h"
#include "tools/cli/CliOptions.h"
#include "transport/uTrxSettings.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class ISend;
class QEventLoop;
class TDevice;
class TLogSink;
class TOrder;
class TTrx;
class TUartTrx;
class TUdpTrx;
class TUnicastSweep;

// What the output shows of a module. A serial module has no address: its port name stands in
// the IP's place and the MAC is empty.
struct TCliModule
{
    QString sIp;
    QString sMac;
    QString sName;
    QString sVersion;
    bool bMacRepeated = false; // another module at another address reports the same MAC
    QStringList Conflicts;     // ConflictWords of the device, most serious first
    QString sSubnet;           // the range or local network it was found in
    QStringList Paths;   // "local -> peer:port" each way it answered; the first takes commands
    bool bStale = false; // not heard in the latest search round
};

// Orders to run on one device.
struct TCliJob
{
    TDevice *Dev = nullptr;
    std::vector<TOrder *> Orders;
};

struct TCliReceived
{
    TDevice *Dev = nullptr;
    QByteArray Bytes; // as they arrived
};

class TCliQuietEnd;

class TCliSession : public QObject
{
public:
    explicit TCliSession(const TCliOptions &AOptions, QObject *AParent = nullptr);
    ~TCliSession() override;

    // Creates the transceiver and binds the port (network) or opens the line (serial).
    bool Open(QString &AsError);
    void Close();

    // Network: broadcasts the search and collects answers until they have stopped for --gap
    // (and at least the floor after the last datagram sent), or until AStopWhen returns true
    // for a newly found module. The quiet gap only ends the search once a module AWanted accepts
    // answered (without AWanted: any module); until then it listens the whole wait, so a lone
    // slow module is still found. With --range or --hosts the search goes by unicast to those
    // addresses only, with progress on stderr, and the gap and the wait count from its last
    // datagram. One device per (MAC, address): a module heard through two local addresses
    // counts once, two modules sharing a MAC (a cloned configuration) both stay; the registry
    // flags both. Sorted by address.
    std::vector<TDevice *> Search(const std::function<bool(TDevice *)> &AStopWhen = {},
                                  const std::function<bool(TDevice *)> &AWanted = {});
    // The same after forgetting every module found before, so that each answer tells what
    // the module reports now (a known module's answer would count as a reply). Every device
    // pointer from before dies.
    std::vector<TDevice *> SearchAfresh(const std::function<bool(TDevice *)> &AStopWhen);
    // Every module the latest search heard, targeted or not (whose addresses are taken).
    std::vector<TDevice *> Heard() const;
    // Serial: the line's one implicit module.
    TDevice *SerialDevice();
    TCliModule ModuleOf(const TDevice *ADev) const;
    // Why no command may go to the module (its address is shared or taken); empty when it may.
    QString WhyNotAddressable(const TDevice *ADev) const;
    // The log with --verbose (mirrored to stderr), else null.
    TLogSink *LogSink() const { return FLog; }

    // Queues each job's orders on its device and runs all queues at once until every queue has
    // drained. A refused order does not stop the ones behind it; a time-out means the module is
    // gone: the rest stay unexecuted. Bounded by a deadline that each answer renews; when it
    // cuts the run, stderr says so. After a signal nothing is queued.
    void RunOrders(const std::vector<TCliJob> &AJobs);

    // Sends the bytes as they are to each device at once and keeps what comes back, byte for
    // byte: until every device answered and nothing more came for --gap, or AiWaitMs.
    std::vector<TCliReceived> SendAndListen(const std::vector<TDevice *> &ADevs,
                                            const QByteArray &ABytes, int AiWaitMs);
    // Sends AsText raw and waits until the text received since contains AsExpect (letter case
    // ignored). False when it did not come within AiWaitMs.
    bool SendAndExpect(TDevice *ADev, const QString &AsText, const QString &AsExpect, int AiWaitMs);

    // Raw texts without waiting, for conversations that run on their own timers; every text
    // a module sends goes to AOnText (nullptr: nowhere).
    void SendRaw(TDevice *ADev, const QString &AsText);
    void ListenRaw(std::function<void(TDevice *, const QString &)> AOnText);
    void FlushLog();

    // The serial port went away while it was open (unplugged): every wait ends at once.
    bool PortGone() const { return FbPortGone; }
    // Ends the wait that runs now (a signal arrived); later waits end at once too.
    void Interrupt();
    bool Interrupted() const { return FbInterrupted; }

private:
    // Runs ALoop until it quits or AiMs pass, unless the port is gone or a signal came.
    void Wait(QEventLoop &ALoop, int AiMs);
    // Runs ALoop until it quits (its own timers bound it), unless the port is gone or a signal
    // came.
    void Run(QEventLoop &ALoop);
    // Every received datagram or burst, before the transceiver parses it.
    void OnRawReceived(TDevice *ADev, const QByteArray &ABytes);
    TTrxSettings TrxSettings() const;
    bool OpenNetwork(QString &AsError);
    bool OpenSerial(QString &AsError);
    bool LoadTargets(QString &AsError);
    void Sweep(QEventLoop &ALoop, TCliQuietEnd &AQuiet);

    const TCliOptions &FOptions;
    TTrx *FTrx = nullptr; // child of this object
    TUdpTrx *FUdp = nullptr;
    TUartTrx *FUart = nullptr;
    TLogSink *FLog = nullptr;                      // child of this object; only with --verbose
    TUnicastSweep *FSweep = nullptr;               // child of this object; with --range/--hosts
    TAddressTargets FTargets;                      // --range and the --hosts entries
    std::vector<TCliReceived> *FRawSink = nullptr; // while SendAndListen listens
    std::function<void(TDevice *)> FOnRaw;         // after each piece FRawSink got
    QEventLoop *FWaiting = nullptr;
    TCliQuietEnd *FQuiet = nullptr; // while a search or SendAndListen listens
    bool FbPortGone = false;
    bool FbInterrupted = false;
};
