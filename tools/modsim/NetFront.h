#pragma once
// Carries the simulated modules' texts over UDP: each module has a socket on its own address
// and the search port; one more socket hears the broadcast search for all of them.

#include "SimFaultPlan.h"
#include "SimModule.h"

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUdpSocket;
class SimOutbox;

struct NetConfig
{
    quint16 port = 48899;
    QString searchWord;
    bool verbose = false;
    quint64 seed = 1; // of every module's hostile answering
};

class NetFront : public QObject
{
public:
    explicit NetFront(NetConfig config, QObject *parent = nullptr);
    ~NetFront() override;

    // Binds a socket for the module on bindAddress and the search port. A module bound to the
    // wildcard address hears broadcasts on its own and needs no listenBroadcast().
    bool addModule(std::unique_ptr<SimModule> module, const QHostAddress &bindAddress,
                   QString *error);
    // Binds 255.255.255.255 on the search port: on Linux only such a socket (or a wildcard one)
    // receives limited broadcasts.
    bool listenBroadcast(QString *error);

    // Consulted before the module for each request: an answer it gives is sent instead.
    using CommandHook = std::function<std::optional<QByteArray>(const QByteArray &request)>;
    void setCommandHook(CommandHook hook) { FCommandHook = std::move(hook); }

    int moduleCount() const { return static_cast<int>(FEntries.size()); }
    // The modules, in the order they were added (for the truth dump).
    QList<SimModule *> modules() const;

private:
    struct Entry
    {
        std::unique_ptr<SimModule> module;
        QUdpSocket *socket = nullptr;
        std::unique_ptr<SimFaultPlan> plan;
        SimOutbox *outbox = nullptr;
    };

    void readModule(Entry &entry);
    void readBroadcast();
    void handleDatagram(Entry &entry, const QByteArray &data, const QHostAddress &peer,
                        quint16 peerPort);
    void answerSearch(Entry &entry, const QHostAddress &peer, quint16 peerPort);
    // A command's answer (ofCommand) or a later one, through the module's faults and in order.
    void postAnswer(Entry &entry, const SimReply &reply, bool ofCommand, const QHostAddress &peer,
                    quint16 peerPort);
    void write(Entry &entry, const QByteArray &bytes, int splitAt, const QHostAddress &peer,
               quint16 peerPort);
    QUdpSocket *bindSocket(const QHostAddress &address, QString *error);
    // A restarted module takes its new static address: its socket moves there.
    bool moveModule(Entry &entry, const QString &ip);

    NetConfig FConfig;
    std::vector<std::unique_ptr<Entry>> FEntries;
    QUdpSocket *FBroadcast = nullptr;
    CommandHook FCommandHook;
};
