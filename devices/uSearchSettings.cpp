#include "devices/uSearchSettings.h"

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "store/uSettings.h"
#include "transport/uSendIntf.h"
#include "ui/uMenuField.h"
#include "ui/uNamed.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

TSearchSettings::TSearchSettings(QWidget *AParent, std::function<ISend *()> ACurrentSend)
    : QObject(AParent), FCurrentSend(std::move(ACurrentSend)),
      FMenu(Named(new QMenu(AParent), QStringLiteral("dxBarPopupMenuSearch"))),
      dxBarEditSearchWord(Named(new QLineEdit, QStringLiteral("dxBarEditSearchWord"))),
      dxBarEditSearchPort(
          Named(new QLineEdit(QStringLiteral("48899")), QStringLiteral("dxBarEditSearchPort")))
{
    AddMenuHeader(FMenu, QStringLiteral("设置搜索参数"));
    AddMenuField(FMenu, QStringLiteral("搜索字"), dxBarEditSearchWord);
    AddMenuField(FMenu, QStringLiteral("端口号"), dxBarEditSearchPort);
    dxBarEditSearchWord->setMinimumWidth(140);
    connect(dxBarEditSearchWord, &QLineEdit::textChanged, this, &TSearchSettings::ApplyUdpParams);
    connect(dxBarEditSearchPort, &QLineEdit::textChanged, this, &TSearchSettings::ApplyUdpParams);
}

void TSearchSettings::LoadFromSettings()
{
    const QSignalBlocker blockWord(dxBarEditSearchWord);
    const QSignalBlocker blockPort(dxBarEditSearchPort);
    dxBarEditSearchWord->setText(GIniSearch.SearchWord());
    dxBarEditSearchPort->setText(QString::number(GIniSearch.SearchPort()));
}

void TSearchSettings::ApplyUdpParams()
{
    TrUdpTrxParam param;
    param._sSearchWord = dxBarEditSearchWord->text();
    qint64 port = 0;
    // Port 0 would bind anywhere and search nowhere: no port number either.
    if (!TryStrToInt(dxBarEditSearchPort->text().trimmed(), port) || port < 1 || port > 65535)
        port = CDefSearchPort;
    param._iSearchPort = quint16(port);
    param._iBindPort = param._iSearchPort;
    GIniSearch.setSearchWord(param._sSearchWord);
    GIniSearch.setSearchPort(param._iSearchPort);
    if (ISend *send = FCurrentSend())
        send->SetTrxParam(param);
}
