#pragma once
// The server's loop on its own thread: the request socket (when listening), one socket per
// transfer, and the resend timers, all in one wait. Other threads talk to it only by queuing
// commands. Private to the server.

#include "fwup/uTftpPacket.h"
#include "fwup/uTftpRateLimit.h"
#include "fwup/uTftpServer.h"
#include "fwup/uTftpSocket.h"
#include "fwup/uTftpSource.h"
#include "fwup/uTftpTransfer.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TTftpWorker
{
public:
    explicit TTftpWorker(TTftpServer *AOwner);
    ~TTftpWorker();

    // Runs ACommand on the worker thread, in the order queued.
    void Post(std::function<void()> ACommand);

    // Worker-thread only (through Post).
    void OnRequest(const QByteArray &ADatagram, const TTftpEndpoint &APeer,
                   const QHostAddress &ALocal);
    void OnGrant(quint64 AId, const TTftpGrant &AGrant);
    // Ends the transfer (or drops the request waiting for its decision) without a verdict:
    // transferReplaced instead of transferFinished.
    void OnCancel(quint64 AId);
    void AdoptListener(std::shared_ptr<TTftpSocket> ASocket, const QString &ARoot);
    void SetDecider(TTftpServer::TDecider ADecider) { FDecider = std::move(ADecider); }
    void SetTiming(const TTftpTiming &ATiming) { FTiming = ATiming; }
    void SetMaxTransfers(int AiMax) { FMaxTransfers = AiMax; }
    void SetLimits(int AiMaxBlkSize, int AiMaxWindow);

private:
    struct TPending
    {
        quint64 Id = 0;
        TTftpRequest Request;
        TTftpEndpoint Peer;
        TTftpTime Deadline;
    };
    struct TActive
    {
        quint64 Id = 0;
        TTftpRequest Request;
        TTftpEndpoint Peer;
        TTftpSocket Socket;
        TTftpSource Source;
        QByteArray Oack;
        std::optional<TTftpTransfer> Transfer;
        TTftpTime LastProgressSignal;
        bool Done = false;
    };

    void Run();
    void RunCommands();
    int ServeTimers(TTftpTime ANow);
    void DrainListener();
    void DrainTransfer(TActive &AActive);
    void OnTransferDatagram(TActive &AActive, const char *AData, std::size_t ALen,
                            const TTftpEndpoint &AFrom);
    void Decide(quint64 AId, const TTftpRequest &ARequest, const TTftpEndpoint &APeer);
    void Apply(quint64 AId, const TTftpRequest &ARequest, const TTftpEndpoint &APeer,
               const TTftpGrant &AGrant);
    bool SendPlan(TActive &AActive, const TTftpSendPlan &APlan);
    void Progress(TActive &AActive, TTftpTime ANow, bool AForce);
    void Finish(TActive &AActive, bool AOk, const QString &AError);
    void Replace(TActive &AActive);
    // Transfers that may run now: the configured cap, or fewer when descriptors run short.
    int TransferCap(int AiRunning);
    // A datagram that does not belong to the transfer of APeer came to its port from AFrom.
    void OnStray(TActive &AActive, const char *AData, std::size_t ALen, const TTftpEndpoint &AFrom);
    void Refuse(quint64 AId, const TTftpRequest &ARequest, const TTftpEndpoint &APeer,
                quint16 ACode, const QString &AText);
    // An error packet for a request that has no transfer: from a fresh port on ALocal, as a
    // transfer's packets would come.
    void SendLoneError(const QHostAddress &ALocal, const TTftpEndpoint &APeer, quint16 ACode,
                       const QString &AText);
    void Log(const QString &AText);

    TTftpServer *FOwner;
    TTftpWakeup FWakeup;
    std::mutex FMutex;
    std::deque<std::function<void()>> FCommands;
    std::atomic<bool> FStop{false};

    TTftpServer::TDecider FDecider;
    std::shared_ptr<TTftpSocket> FListener;
    QString FRoot;
    TTftpTiming FTiming;
    int FMaxTransfers = 512;
    int FFdLimit = -1;
    int FFdCap = 0; // transfers that fit the descriptors, as last counted
    TTftpRateLimit FStrayLimit;
    int FMaxBlkSize = CTftpMaxBlkSize;
    int FMaxWindow = 64;
    quint64 FNextId = 0;
    std::vector<TPending> FPending;
    std::vector<std::unique_ptr<TActive>> FActive;
    std::vector<char> FBuf;
    std::vector<char> FOut;
    std::thread FThread;
};
