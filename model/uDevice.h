#pragma once
// The device registry: one TDevice per module (what it reported, the binding it answered on,
// its selection, its orders and its send queue), and TDevices, the registry itself.

#include "base/uResStr.h"
#include "model/uBinding.h"
#include "model/uLinkState.h"
#include "model/uOrder.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

VANTA_RESSTR(resParamsQueryFromDevice, "Params request from the device")
VANTA_RESSTR(resDevsSelectedNum, "Devices Selected number")
VANTA_RESSTR(resSelectedEffect, "Operation effect all selected devices.please reboot after operate")

// What is wrong or unusual about how a module answered; several may hold at once (a bit set).
enum TConflictKind : unsigned
{
    ckNone = 0,
    ckIp = 1u << 0,     // another module (another MAC) reports the same IP address
    ckMac = 1u << 1,    // another module at another address reports the same MAC (a clone)
    ckSource = 1u << 2, // the answer came from another address than the module reports (NAT,
                        // or a misconfigured module)
    ckPaths = 1u << 3   // one module heard through several adapters or addresses
};
using TConflicts = unsigned;
// The most serious kind in ASet as a word for scripts: "ip", "mac", "nat", "paths"; "none".
QString ConflictWord(TConflicts ASet);
// Every kind of ASet as words, most serious first.
QStringList ConflictWords(TConflicts ASet);

class TDevice
{
public:
    TDevice() = default;
    TDevice(const TDevice &) = delete;
    TDevice &operator=(const TDevice &) = delete;

    // Selected for sending.
    bool DbChecked() const { return FDbChecked; }
    void setDbChecked(bool AValue) { FDbChecked = AValue; }
    TOrders &Orders() { return FOrders; }
    const TOrders &Orders() const { return FOrders; }
    // First in, first out; refers to orders of Orders() without owning them. Read-only here:
    // the transceiver owns the queue (TTrx::Enqueue, TTrx::ClearQueue).
    const std::deque<TOrder *> &Queue() const { return FQueue; }

    const QString &DsIp() const { return FDsIp; }
    void setDsIp(const QString &AValue) { FDsIp = AValue; }
    const QString &DsName() const { return FDsName; }
    void setDsName(const QString &AValue) { FDsName = AValue; }
    const QString &DsMac() const { return FDsMac; }
    void setDsMac(const QString &AValue) { FDsMac = AValue; }
    const QString &DsVer() const { return FDsVer; }
    void setDsVer(const QString &AValue) { FDsVer = AValue; }
    // Plug-in notification subscription of this module; -1 for none.
    int NotifyId() const { return FNotifyId; }
    void setNotifyId(int AValue) { FNotifyId = AValue; }
    int NotifyLogId() const { return FNotifyLogId; }
    void setNotifyLogId(int AValue) { FNotifyLogId = AValue; }
    // Result of the reachability check; only reachable modules may be selected.
    bool PingReply() const { return FPingReply; }
    void setPingReply(bool AValue) { FPingReply = AValue; }

    // Where the module answered: commands go back the same way.
    const QString &BindIP() const { return FBindIP; }
    const QString &BindPeerIP() const { return FBindPeerIP; }
    quint16 BindPort() const { return FBindPort; }
    quint16 BindPeerPort() const { return FBindPeerPort; }
    int BindIndex() const { return FBindIndex; }
    void SetDBinding(const TUdpBinding &ABinding);

    // Every way the module's answers came (local binding and sender), first heard first; the
    // first is the one commands take (the Bind* fields above).
    const std::vector<TUdpBinding> &Paths() const { return FPaths; }
    // "local -> sender:port", as a path is shown.
    static QString PathText(const TUdpBinding &APath);
    // Conflicts found where answers register (TDevices::Register). Those between modules (ckIp,
    // ckMac) hold for the latest search round: raised when both answer in one round, dropped at
    // the end of a round that did not see it again.
    TConflicts Conflicts() const { return FConflicts; }
    bool HasConflict(TConflictKind AKind) const { return (FConflicts & AKind) != 0; }
    // Where it was found: the swept range that holds its address ("10.20.0.0/16"), or the local
    // network its answer came from ("192.168.1.0/24"); empty when unknown.
    const QString &Subnet() const { return FsSubnet; }
    void setSubnet(const QString &AsSubnet) { FsSubnet = AsSubnet; }
    // Not heard in the latest completed search round (re-addressed, replaced or switched off):
    // the row is kept, but its address may belong to another module now.
    bool Stale() const { return FbStale; }

    // Name of the grid's device row: always "cxGrid_Dev_Dev", whatever the MAC.
    static QString GetDevRowName(const QString &AsMac);
    // resParamsQueryFromDevice, then "[ <mac> ]" when AsMac is not empty, then " : ".
    static QString GetDevRowCaption(const QString &AsMac);

private:
    // The send queue has one owner; parser tests and fuzz targets build queues by hand through
    // a peer of their own.
    friend class TTrx;
    friend struct TDeviceQueuePeer;
    std::deque<TOrder *> &MutableQueue() { return FQueue; }

    bool FDbChecked = false;
    TOrders FOrders;
    std::deque<TOrder *> FQueue;
    // The protocol carries no request id: a slow module answers every resend too. Answers still
    // owed for orders already decided, and the queue steps left to wait for them before the
    // next order goes out anyway (the transceiver's to keep).
    int FiLateAnswers = 0;
    int FiLateSteps = 0;
    // For a module with a known MAC the pairing is checked instead (the transceiver's to keep).
    TLinkState FLink;
    QString FDsIp;
    QString FDsName;
    QString FDsMac;
    QString FDsVer;
    int FNotifyId = -1;
    int FNotifyLogId = -1;
    QString FBindIP;
    QString FBindPeerIP;
    quint16 FBindPort = 0;
    quint16 FBindPeerPort = 0;
    int FBindIndex = -1;
    bool FPingReply = true;
    std::vector<TUdpBinding> FPaths;
    TConflicts FConflicts = ckNone;
    TConflicts FRoundConflicts = ckNone; // ckIp and ckMac raised in the current round
    quint64 FiHeardRound = 0;            // the search round it last answered in
    bool FbStale = false;
    QString FsSubnet;
    friend class TDevices;
};

// What one search answer did to the registry.
struct TRegistration
{
    TDevice *Dev = nullptr;   // the module it belongs to; nullptr when the answer is not valid
    bool bNew = false;        // a device was added for it
    bool bNewPath = false;    // a known module was heard another way
    bool bNewVersion = false; // a known module reported another firmware version (upgraded)
    bool bHeardAgain = false; // a stale module answered again
    // Devices that got a conflict kind they did not have before, with that kind (a device may
    // appear once per kind); the answering device and the ones it conflicts with.
    std::vector<std::pair<TDevice *, TConflictKind>> Raised;
};

// The registry owns its devices; pointers stay valid until Clear() or destruction.
class TDevices
{
public:
    TDevices() = default;
    TDevices(const TDevices &) = delete;
    TDevices &operator=(const TDevices &) = delete;

    // A device from a search reply: appended when AsIp is an IPv4 address and AsMac a MAC, or,
    // with name and MAC exchanged, when AsName is the MAC; otherwise nullptr and no change.
    // An existing entry with the same values is not looked for.
    TDevice *AddEx(const QString &AsIp, const QString &AsMac, const QString &AsName,
                   const QString &AsVer, const TUdpBinding &ABinding);
    // Where answers register: the module of a valid search answer, found again or added, with
    // its conflicts decided. One device per module, a module being its MAC (any letter case,
    // with or without separators) and the IP address it reports: an answer of a known module
    // through another binding or from another sender adds a path (ckPaths); a second MAC for
    // one address flags both (ckIp); a second address for one MAC flags both (ckMac), each only
    // when both answered in the current round; a sender other than the reported address flags
    // the module (ckSource). A later answer never changes which path commands take, but it
    // makes its module the owner of the sender's address. Constant work per answer.
    TRegistration Register(const QString &AsIp, const QString &AsMac, const QString &AsName,
                           const QString &AsVer, const TUdpBinding &ABinding);
    // A bare device (the serial line's implicit module).
    TDevice *Add();

    // Search rounds. A round decides who owns an address (the newest answer from it) and which
    // modules were not heard (stale). Devices registered before any round are in round 0.
    void BeginRound();
    // Marks the devices not heard since BeginRound stale, and sets every device's ckIp and
    // ckMac to what this round saw. Returns the devices whose stale mark or conflicts changed.
    std::vector<TDevice *> EndRound();
    quint64 Round() const { return FiRound; }
    // The devices that answered in the current round, known before it or not.
    int HeardInRoundCount() const;
    // Other listed (not stale) modules, with another MAC, that commands to ADev would reach
    // too: they answered from the address and port ADev's commands go to.
    std::vector<TDevice *> SharingAddress(const TDevice *ADev) const;
    // The module that answered last from the address ADev's commands go to, when that is
    // another module (ADev was re-addressed or replaced); nullptr otherwise.
    TDevice *AddressTakenBy(const TDevice *ADev) const;
    // Why a command must not go to ADev, in a word for the log and reports; empty when it may.
    QString WhyNotAddressable(const TDevice *ADev) const;
    void Clear();
    // Counts the calls of Clear(): a device pointer kept from an earlier count is gone.
    quint64 ClearCount() const { return FiClearCount; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TDevice *GetItem(int AIndex) const; // nullptr outside 0..Count()-1
    int SelectedCount() const;
    // The AIndex-th selected device in registry order; nullptr when fewer are selected.
    TDevice *GetSelectedItem(int AIndex) const;
    // The device whose answer came last from the binding's peer address (exact text) and peer
    // port: the owner of that address. Looked up once per datagram: a hash, not a walk through
    // the registry.
    TDevice *GetDevByPeer(const TUdpBinding &ABinding) const;
    // First device whose DsMac equals AsMac (case-sensitive).
    TDevice *GetDevByMac(const QString &AsMac) const;

    // Name of the grid's selection summary row: "cxGrid_Devs_SelectedCount".
    static QString GetDevsRowName(const TDevices &ADevs);
    // "<resDevsSelectedNum> : <N> <MACs>,<resSelectedEffect>", where MACs is empty for none,
    // " [ mac ]" for one and " [ first .. last ]" for more selected devices.
    static QString GetDevsRowCaption(const TDevices &ADevs);
    // A MAC as the registry compares it: letters and digits only, upper case.
    static QString MacKey(const QString &AsMac);

private:
    TDevice *Append();

    static QString PeerKey(const QString &AsIp, quint16 AiPort);
    static QString CommandKey(const TDevice *ADev);
    // Adds the kind to the device (ckIp and ckMac also to this round's) and reports it when new.
    static void Raise(TDevice *ADev, TConflictKind AKind, TRegistration &AResult);
    // The first answer of ADev in the current round: checks it against the others heard in it.
    void HeardInRound(TDevice *ADev, TRegistration &AResult);

    std::vector<std::unique_ptr<TDevice>> FItems;
    void Index(TDevice *ADev);

    QHash<QString, TDevice *> FOwner;       // peer -> the device that answered from it last
    QMultiHash<QString, TDevice *> FByPeer; // peer -> every device heard from it
    QMultiHash<QString, TDevice *> FByMac;  // MacKey -> devices
    QMultiHash<QString, TDevice *> FByIp;   // reported address -> devices
    quint64 FiClearCount = 0;
    quint64 FiRound = 0;
};
