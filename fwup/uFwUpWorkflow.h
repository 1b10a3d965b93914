#pragma once
// One Ethernet upgrade of one module, without a window: the observer that recognises its
// module's BOOTP request (MAC, firmware tag), answers it, grants the module's TFTP read request
// from byte 4 of the firmware file, and follows the three steps with their count-downs. The
// upgrade dialog shows it; the command line runs several side by side.

#include "fwup/uObservers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <memory>

class TFwUpWorkflow : public QObject,
                      public IObserver_FwUp,
                      public std::enable_shared_from_this<TFwUpWorkflow>
{
    Q_OBJECT
public:
    static constexpr int CStepCount = 3;
    static constexpr int CDefWaitSeconds = 30;
    static constexpr quint16 CBootpClientPort = 68;

    struct TStep
    {
        QString Note;
        bool IsError = false;
    };

    // Hold it in a std::shared_ptr: it registers itself with the server.
    explicit TFwUpWorkflow(std::shared_ptr<ISubject_FwUp> AFwUpSvr);
    ~TFwUpWorkflow() override;

    // How long each of steps 1 and 2 waits for the module.
    int WaitSeconds() const { return FiWaitSeconds; }
    void setWaitSeconds(int AiSeconds) { FiWaitSeconds = AiSeconds; }
    // Answer a request with the right firmware tag from any MAC.
    bool NoChkMac() const { return FbNoChkMac; }
    void setNoChkMac(bool AbValue) { FbNoChkMac = AbValue; }

    // The start button: clears the steps, leaves the server, starts it when it is not running,
    // and begins an upgrade. False when the server cannot start or the input is refused, with
    // the reason in StartError(); the server is then left only if it serves no other upgrade.
    // A module whose file is still being sent is refused: its transfer decides its own upgrade.
    bool Start(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
               const QString &AsSvrIp, int AiBindingIndex);
    // Closing: leaves the server (the last one to leave stops it).
    void Close();

    TStep Step(int AiIndex) const;
    // "name" or "name(note)".
    QString StepCaption(int AiIndex) const;
    static QString StepName(int AiIndex);
    int BindingIndex() const { return FiBindingIndex; }
    // The last attempt ended with the file transferred.
    bool Succeeded() const { return FbSucceeded; }
    // Why the last Start was refused; empty when it began.
    QString StartError() const { return FsStartError; }
    // Why the last attempt failed: the caption of the step that ended it with an error; empty
    // when none did (it was stopped).
    QString FailureCaption() const;
    const QString &FileName() const { return FsFileName; }
    const QString &DevMac() const { return FsDevMac; }
    // What keeps an upgrade of AsFileName from starting, or an empty text. The module's
    // addresses must be plain dotted IPv4 (other forms would reach the wire as something else).
    static QString CheckInput(const QString &AsFileName, const QString &AsMac,
                              const QString &AsDevIp, const QString &AsSvrIp);

    // IObserver_FwUp
    void HandleBootpPkt(const TBootpPacket &ABootpPkt, const TUdpBinding &ABinding) override;
    void HandleTftpTransferComplete(bool Success, const TTftpPeerInfo &PeerInfo) override;
    void HandleReadFile(const TTftpPeerInfo &PeerInfo, TFwUpGrant &AGrant) override;
    void HandleTftpProgress(const TTftpPeerInfo &PeerInfo, qint64 AiBlocksAcked,
                            qint64 AiBlocksTotal) override;
    void ParamInit(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                   const QString &AsSvrIp, int AiBindingIndex) override;
    bool StartUp(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                 const QString &AsSvrIp, int AiBindingIndex) override;
    QString GetDevIp() const override { return FsDevIp; }
    bool bEnable() const override { return FbEnable; }
    void setBEnable(bool AValue) override;

Q_SIGNALS:
    void stepChanged(int AiIndex);
    void enableChanged(bool AbEnable);
    void progressChanged(qint64 AiBlocksAcked, qint64 AiBlocksTotal);
    // An attempt is over: transferred, or stopped by an error or a time-out.
    void attemptEnded(bool AbSucceeded);

private:
    void ShowStep(int AiIndex, const QString &AsNote, bool AbIsError);
    void OnTick();
    void CountDown(QElapsedTimer &ASw, int AiStep);

    std::shared_ptr<ISubject_FwUp> FFwUpSvr;
    bool FbEnable = false;
    QByteArray FsFileFlag;
    QString FsFileName;
    QString FsDevMac;
    QString FsDevIp;
    QString FsSvrIp;
    int FiBindingIndex = -1;
    int FiWaitSeconds = CDefWaitSeconds;
    bool FbNoChkMac = false;
    bool FbTransferring = false;
    bool FbSucceeded = false;
    QString FsStartError;
    quint64 FiGrantedId = 0;   // the transfer this attempt granted; only its end counts
    QElapsedTimer SwWaitBootp; // invalid while stopped
    QElapsedTimer SwWaitTftp;
    QTimer TimerGlb;
    std::array<TStep, CStepCount> FSteps;
};
