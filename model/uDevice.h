#pragma once
// The device registry: one TDevice per module (what it reported, the binding it answered on,
// its selection, its orders and its send queue), and TDevices, the registry itself.

#include "base/uResStr.h"
#include "model/uBinding.h"
#include "model/uOrder.h"

#include <QHash>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

VANTA_RESSTR(resParamsQueryFromDevice, "Params request from the device")
VANTA_RESSTR(resDevsSelectedNum, "Devices Selected number")
VANTA_RESSTR(resSelectedEffect, "Operation effect all selected devices.please reboot after operate")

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
    // A bare device (the serial line's implicit module).
    TDevice *Add();
    void Clear();
    // Counts the calls of Clear(): a device pointer kept from an earlier count is gone.
    quint64 ClearCount() const { return FiClearCount; }

    int Count() const { return static_cast<int>(FItems.size()); }
    TDevice *GetItem(int AIndex) const; // nullptr outside 0..Count()-1
    int SelectedCount() const;
    // The AIndex-th selected device in registry order; nullptr when fewer are selected.
    TDevice *GetSelectedItem(int AIndex) const;
    // First device with the binding's peer address (exact text) and peer port, as AddEx
    // recorded them. Looked up once per datagram: a hash, not a walk through the registry.
    TDevice *GetDevByPeer(const TUdpBinding &ABinding) const;
    // First device whose DsMac equals AsMac (case-sensitive).
    TDevice *GetDevByMac(const QString &AsMac) const;

    // Name of the grid's selection summary row: "cxGrid_Devs_SelectedCount".
    static QString GetDevsRowName(const TDevices &ADevs);
    // "<resDevsSelectedNum> : <N> <MACs>,<resSelectedEffect>", where MACs is empty for none,
    // " [ mac ]" for one and " [ first .. last ]" for more selected devices.
    static QString GetDevsRowCaption(const TDevices &ADevs);

private:
    TDevice *Append();

    static QString PeerKey(const QString &AsIp, quint16 AiPort);

    std::vector<std::unique_ptr<TDevice>> FItems;
    QHash<QString, TDevice *> FByPeer; // first device of each peer
    quint64 FiClearCount = 0;
};
