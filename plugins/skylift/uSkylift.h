#pragma once
// The Wi-Fi firmware upgrade window: the user picks a firmware file, the window serves it with
// the download server and has the module fetch it; success, failure and time-out are shown in
// the window's log and reported to the host's log in the outcome's colour. After a failure the
// window stays open with the reason. The module is reached only through the
// host's notifications for its MAC.

#include "plugins/framework/uPluginIntf.h"

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TWifiUpgrade;

class TFrmSkylift : public QDialog, public IPluginAction, public INotifyReceiver
{
    Q_OBJECT
    // Seconds without a word from the module before the upgrade counts as timed out.
    Q_PROPERTY(int timeoutSeconds READ TimeoutSeconds WRITE SetTimeoutSeconds)
public:
    explicit TFrmSkylift(QWidget *AParent = nullptr);
    ~TFrmSkylift() override;

    bool DoAction(const TPluginParams &AParams, TPluginParams *AResult) override;
    void Notify(int AId, const TPluginParams &AParams, bool &AFireNext) override;
    void done(int AResult) override;

    int TimeoutSeconds() const;
    void SetTimeoutSeconds(int AiSeconds);
    int NotifyId() const { return FNotifyId; }

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    enum class TLogColour
    {
        Instruction,
        Progress,
        Success,
        Failure
    };
    void BuildForm();
    void CheckFolders();
    void ChooseFile();
    void FileTextChanged(const QString &AsText);
    void cxButtonFwUpClick();
    void UpgradeSucceeded();
    void ReportFailure(const QString &AsLine, const QString &AsReason);
    void UpgradeFailed(const QString &AsReason);
    void UpgradeTimedOut();
    void ServerFailed(const QString &AsReason);
    void ShowProgress(qint64 AiSent, qint64 AiSize);
    void AddLog(const QString &AsLine, TLogColour AColour);
    void SendToHost(const QString &AsKind, const QString &AsText,
                    const QString &AsOutcome = QString());
    QString FeedpostPath() const;
    // Tells the host how the upgrade ended, so that it can look for the module's new version.
    void SendUpgradeEnd(const QString &AsOutcome, const QString &AsReason);

    int FNotifyId = -1;
    QString ExePath; // folder of the main program, with a trailing separator
    QString ABIP;    // our address on the module's network
    QString AMAC;
    QString FsCaptionMac; // the module in the caption
    QString FsCaptionIp;

    QLineEdit *cxButtonEditFile = nullptr;
    QPushButton *cxButtonFwUp = nullptr;
    QProgressBar *pbDownload = nullptr;
    QTextEdit *cxRichEditLog = nullptr;
    TWifiUpgrade *FUpgrade = nullptr;
};
