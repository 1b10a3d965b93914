#pragma once
// The Wi-Fi provisioning window: has the module scan for access points, lists them, and sends
// the module its working mode, network name and key, and a restart. Every command goes to the
// host as a notification for the module's MAC; the module's replies come back the same way.

#include "plugins/framework/uPluginIntf.h"
#include "plugins/wifi/uScanReply.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TFrmLinkwell : public QDialog, public IPluginAction, public INotifyReceiver
{
    Q_OBJECT
public:
    explicit TFrmLinkwell(QWidget *AParent = nullptr);
    ~TFrmLinkwell() override;

    bool DoAction(const TPluginParams &AParams, TPluginParams *AResult) override;
    void Notify(int AId, const TPluginParams &AParams, bool &AFireNext) override;
    void done(int AResult) override;

    int NotifyId() const { return FNotifyId; }
    // One piece of text from the module: collects scan replies and fills the list.
    void ShowParse(const QString &AsStr);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void BuildForm();
    void cxButtonSearchClick();
    void cxButton2Click();
    void cxButton1Click();
    void SendStr(const QString &AsCommand);

    QString AMAC;
    QString FsCaptionMac; // the module in the caption
    QString FsCaptionIp;
    int FNotifyId = -1;
    TScanState FScan;

    QTreeWidget *cxLv1 = nullptr;
    QRadioButton *cxRadioButtonSTA = nullptr;
    QRadioButton *cxRadioButtonAPSTA = nullptr;
    QLineEdit *cxTextEdit1 = nullptr;
    QLineEdit *cxTextEdit2 = nullptr;
};
