#pragma once
// One simulated module: its identity, its parameter values and how it answers AT commands.
// It knows nothing of sockets or serial lines; the fronts carry its texts.

#include "SimBehaviour.h"
#include "SimDatabase.h"
#include "SimWifi.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct SimIdentity
{
    int number = 1; // 1-based, as in the name "Vanta-Sim-0001"
    QString ip;     // the address the module reports in the search answer
    QString mac;    // 12 upper-case hex digits
    QString name;
    QString version;

    static SimIdentity make(int number, const QString &ip, const QString &version);
    static SimIdentity withMac(SimIdentity identity, const QString &mac)
    {
        identity.mac = mac;
        return identity;
    }
};

// Error codes of "+ERR=code", one table for every front.
enum class SimError
{
    Refused = -1,      // told to fail (--error, --error-all)
    Unknown = -2,      // command word the module does not know
    Malformed = -3,    // not of the form AT+WORD[=values]
    ParamCount = -4,   // wrong number of values, or a value the command does not take
    ReadOnly = -5,     // the value is a fact of the module and cannot be set
    UpgradeCheck = -6, // the downloaded firmware's size or checksum is wrong (or told to fail)
};

// One save the module received, with the answer it gave.
struct SimWrite
{
    QString key;    // upper-case command word
    QString values; // the text after "=", as received
    QString answer; // "+OK" or "+ERR=code"; empty when the answer comes later
};

struct SimReply
{
    QByteArray bytes;
    int splitAt = 0; // where a split reply is cut: after the echo, else in the middle
};

class SimModule
{
public:
    SimModule(SimIdentity identity, std::shared_ptr<const SimCommandSet> commands,
              SimBehaviour behaviour);

    // Answers one request (a datagram, or a serial line with its line end); several lines in
    // one request are answered in one reply. Nothing when the module keeps silent or the text
    // is no command (a module never answers replies, so two peers cannot talk in circles).
    std::optional<SimReply> handleRequest(const QByteArray &request);

    // "IP,MAC,name,version" (or "IP,name,MAC,version" with name-first), no line end.
    // Empty while the module restarts.
    QByteArray searchAnswer() const;
    // The version it runs: the one it started with, or the one a Wi-Fi upgrade installed.
    QString version() const;

    static bool isSearchWord(const QByteArray &datagram, const QString &word);
    static bool isCommand(const QByteArray &text);

    const SimIdentity &identity() const { return FIdentity; }
    // An Ethernet upgrade installed this version.
    void setInstalledVersion(const QString &version) { FInstalledVersion = version; }
    const SimBehaviour &behaviour() const { return FBehaviour; }
    // Every save it received, in order.
    const QList<SimWrite> &writes() const { return FWrites; }
    // The command words whose query shows what the module holds: its stored commands and its
    // facts, without the actions (a query of those would act).
    QStringList heldWords() const;
    // The answer line "AT+word" gets now; changes nothing.
    QString heldAnswer(const QString &word);
    // Asked when a restart puts a new static address (AT+WANN=STATIC,ip,...) into effect; true
    // when the module is reachable there now (the front moved it), false when it stays where
    // it was.
    void setOnAddressChange(std::function<bool(const QString &ip)> move)
    {
        FOnAddressChange = std::move(move);
    }
    // Where answers that come later than their request go (the request's sender).
    void setReplyRoute(SimWifi::Route route) { FWifi->setRoute(std::move(route)); }

private:
    struct AtRequest
    {
        QString key; // upper-case command word
        bool isSave = false;
        QString values; // text after "="
    };
    using Handler = QString (SimModule::*)(const AtRequest &);

    static const QHash<QString, Handler> &specialHandlers();
    QString answerLine(const QString &line);
    QString answerRequest(const AtRequest &req);
    static bool isAction(const QString &key);
    QString handleStored(const AtRequest &req);
    QString handleEcho(const AtRequest &req);
    QString handleVersion(const AtRequest &req);
    QString handleMac(const AtRequest &req);
    QString handleName(const AtRequest &req);
    QString handleAction(const AtRequest &req);
    QString handleRestoreDefaults(const AtRequest &req);
    void restoreDefaults();
    // A restart is over: a stored static address takes effect.
    void restarted();

    SimIdentity FIdentity;
    QString FInstalledVersion;
    SimIdentity FFactoryIdentity;
    std::shared_ptr<const SimCommandSet> FCommands;
    SimBehaviour FBehaviour;
    bool FbEcho;
    int FiAnswered = 0;
    QHash<QString, QStringList> FValues; // only commands whose values differ from the defaults
    std::unique_ptr<SimWifi> FWifi;
    QList<SimWrite> FWrites;
    std::function<bool(const QString &)> FOnAddressChange;
};

QString simError(SimError code);
