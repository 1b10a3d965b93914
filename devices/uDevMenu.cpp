/*
 * Builds the popup menu for a listed device and runs its entries against the device named by the
 * title line. The MAC shown there is the only link to that device: setTitleMac writes it and
 * MenuDevice reads it back for a lookup in the current registry, so the title must be set before
 * the menu opens. Reading is passed on as a signal, while the web page is opened directly.
 */
#include "devices/uDevMenu.h"

#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "transport/uSendIntf.h"
#include "ui/uDevResStr.h"
#include "ui/uDialogs.h"
#include "ui/uIcons.h"
#include "ui/uNamed.h"

#include <QMenu>

TDevMenu::TDevMenu(QWidget *AParent, std::function<ISend *()> ACurrentSend,
                   std::function<TRichEditCtrl *()> AMainLog)
    : QObject(AParent), FCurrentSend(std::move(ACurrentSend)), FMainLog(std::move(AMainLog)),
      dxBarPopupMenuLv(Named(new QMenu(AParent), QStringLiteral("dxBarPopupMenuLv")))
{
    dxBarPopupMenuLv->setToolTipsVisible(true);
    dxBarSeparator_PmLvTitle = Named(dxBarPopupMenuLv->addSection(QStringLiteral("模块操作")),
                                     QStringLiteral("dxBarSeparator_PmLvTitle"));
    dxBarLargeButtonLvQuery =
        Named(dxBarPopupMenuLv->addAction(VantaIcon(QStringLiteral("view-refresh"), "query"),
                                          QStringLiteral("读取参数")),
              QStringLiteral("dxBarLargeButtonLvQuery"));
    dxBarLargeButtonLvWeb =
        Named(dxBarPopupMenuLv->addAction(VantaIcon(QStringLiteral("internet-web-browser"), "web"),
                                          QStringLiteral("打开网页")),
              QStringLiteral("dxBarLargeButtonLvWeb"));
    dxBarLargeButtonLvFwUp = Named(
        dxBarPopupMenuLv->addAction(VantaIcon(QStringLiteral("system-software-update"), "fwup"),
                                    QStringLiteral("升级固件")),
        QStringLiteral("dxBarLargeButtonLvFwUp"));
    // Marks the place where plug-in entries go in; whatever is appended to the menu later lands
    // below it.
    FPluginEnd = dxBarPopupMenuLv->addSeparator();

    connect(dxBarLargeButtonLvQuery, &QAction::triggered, this, [this] {
        if (TDevice *dev = MenuDevice())
            Q_EMIT queryRequested(dev);
    });
    connect(dxBarLargeButtonLvWeb, &QAction::triggered, this, [this] {
        TDevice *dev = MenuDevice();
        if (dev == nullptr)
            return;
        const QString url = QStringLiteral("http://") + dev->DsIp();
        if (TDialogs::OpenUrl(url))
            return;
        // Both the function and the log it returns may be absent; calling an empty std::function
        // would throw.
        if (TRichEditCtrl *log = FMainLog ? FMainLog() : nullptr)
            log->AddWarn(GetResStr(resWebPageNotOpened).arg(url));
    });
}

QString TDevMenu::TitleMac() const
{
    return dxBarSeparator_PmLvTitle->text();
}

void TDevMenu::setTitleMac(const QString &AsMac)
{
    dxBarSeparator_PmLvTitle->setText(AsMac);
}

TDevice *TDevMenu::MenuDevice() const
{
    ISend *send = FCurrentSend();
    // The lookup is repeated on every call instead of keeping a pointer, since the registry owns
    // the device and may drop it while the menu is open.
    return send == nullptr ? nullptr : send->GetDevices().GetDevByMac(TitleMac());
}

QAction *TDevMenu::AddPluginEntry(const QString &AsName, const QString &AsCaption)
{
    auto *entry = Named(new QAction(AsCaption, dxBarPopupMenuLv), AsName);
    // Inserting before the separator keeps the order of the calls: A added before B is also shown
    // above B. The menu is the entry's parent and deletes it.
    dxBarPopupMenuLv->insertAction(FPluginEnd, entry);
    return entry;
}
