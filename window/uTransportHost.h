#pragma once
// Owns the one transceiver of the window (network or serial) and replaces it on a change of
// transport. A retired transceiver is silenced at once and destroyed only when no wait is
// running on the stack: the serial transceiver waits after each send with the event loop
// running, and a click that switches transport may arrive inside that wait.

#include "transport/uSendIntf.h"

#include <QObject>
#include <QStringList>
#include <vector>

class TTrx;
class TUdpTrx;
class TUartTrx;
class QTimer;

class TTransportHost : public QObject
{
    Q_OBJECT
public:
    explicit TTransportHost(QObject *AParent = nullptr);
    ~TTransportHost() override;

    // Retires the current transceiver (closed, its handlers dropped) and creates a new one.
    void Create(bool AbNetwork);
    // Retires the current transceiver without a successor (end of the window).
    void Release();

    ISend *Current() const;
    TTrx *CurrentTrx() const { return FTrx; }
    TUdpTrx *Udp() const;
    TUartTrx *Uart() const;
    bool IsNetwork() const { return FbNetwork; }

    // Local addresses that the network transceiver binds; empty: every local address.
    void setBindAddresses(const QStringList &AList) { FBindAddresses = AList; }
    const QStringList &BindAddresses() const { return FBindAddresses; }
    // Retired transceivers not yet destroyed.
    int RetiredCount() const { return int(FRetired.size()); }

private:
    void Retire();
    void Reap();

    TTrx *FTrx = nullptr; // child of this object
    bool FbNetwork = true;
    QStringList FBindAddresses;
    std::vector<TTrx *> FRetired; // children of this object, silenced
    QTimer *FReaper;
};
