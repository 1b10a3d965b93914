/*
 * Turns the services in two folders of the plug-in registry into menu entries and buttons, and
 * connects an opened plug-in window with its module. Each action carries its service's position in
 * the folder; a click finds the device, and PickService uses that position to fetch the service
 * again. Texts then pass through the notify manager in both directions: OnDevRcvStr publishes what
 * the module sends, and Notify carries out what the window asks. FOpenWindow bars a second window
 * until the first closes, which also ends the subscription. Only services registered by the time a
 * menu or tool bar is built get an entry there.
 */
#include "pluginhost/uPluginHost.h"

#include "base/uGlobals.h"
#include "base/uResStr.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "plugins/framework/uNotifyManager.h"
#include "plugins/framework/uPluginManager.h"
#include "plugins/framework/uServiceRegistry.h"
#include "transport/uSendIntf.h"
#include "ui/uPluginHostResStr.h"

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int CSpacerWidth = 6;

// The window's action operation after describing it; nullptr for a service that is no form
// service or whose window offers none.
IPluginAction *DescribedAction(IService *AService, TPluginParams &AResult)
{
    TFormService *form = AService ? AService->AsForm() : nullptr;
    IPluginAction *action = form ? form->Action() : nullptr;
    if (action == nullptr)
        return nullptr;
    // The window writes its description into AResult, where the callers look for "Caption" and
    // "Name".
    action->DoAction(TPluginParams{{QStringLiteral("@"), QStringLiteral("GetMessage")}}, &AResult);
    return action;
}

// The fallback stands in only for a missing parameter; one that is present but empty gives the
// empty text.
QString ValueOr(const TPluginParams &AParams, const QString &AsName, const QString &AsFallback)
{
    const TPluginParam *param = AParams.ByName(AsName);
    return param ? param->Value : AsFallback;
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "Upgrade_2" passes,
// "2Upgrade" and "Wi-Fi" do not. The limit of 128 is needed because isLetterOrNumber also accepts
// letters of other scripts.
bool IsComponentName(const QString &AsName)
{
    if (AsName.isEmpty() || AsName[0].isDigit())
        return false;
    for (const QChar c : AsName)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    return true;
}

} // namespace

TPluginHost::TPluginHost(QObject *AParent) : QObject(AParent) {}

TPluginHost::~TPluginHost()
{
    // Plug-in windows may still hold subscriptions; the manager's unload destroys them.
    FManager.reset();
}

void TPluginHost::SetDevMenu(QMenu *AMenu)
{
    FDevMenu = AMenu;
}

void TPluginHost::SetQuickBar(QToolBar *ABar)
{
    FQuickBar = ABar;
}

void TPluginHost::SetSend(ISend *ASend, bool AbSerial)
{
    FSend = ASend;
    FbSerial = AbSerial;
}

// A folder that exists but holds no service counts as none.
bool TPluginHost::HasService(const QString &AsPath)
{
    const TServiceFolder *folder = PluginRegistry().FindFolder(AsPath);
    return folder != nullptr && folder->Count() > 0;
}

QObject *TPluginHost::OpenWindow() const
{
    return FOpenWindow;
}

void TPluginHost::LoadPlugins(const QString &AsFolder)
{
    // The plug-ins are loaded only while there is no manager, so a further call does not load them
    // again.
    if (!FManager) {
        // FLog is read when a message arrives, not when the manager is made, so a log set or
        // cleared later is respected. Without a log the messages are dropped.
        FManager = std::make_unique<TPluginManager>(
            [this](const QString &AsText, TPluginManager::TNote ANote) {
                if (FLog != nullptr)
                    FLog->AddLine(AsText, ANote == TPluginManager::TNote::Warning ? ltWarn : ltHint,
                                  QString(), haUnknow);
            });
        FManager->LoadFolder(AsFolder);
    }
    const TServiceFolder *folder = PluginRegistry().FindFolder(CSvcDevPopupMenu);
    if (folder == nullptr || (!FDevMenu && !FMenuEntryAdder))
        return;
    for (int i = 0; i < folder->Count(); ++i) {
        IService *service = folder->Item(i);
        TPluginParams result;
        if (DescribedAction(service, result) == nullptr)
            continue;
        const QString caption = ValueOr(result, QStringLiteral("Caption"), service->Name());
        const QString name = QStringLiteral("miPlugin_%1").arg(service->Name());
        // The window's own adder takes precedence when a menu is set as well.
        QAction *item =
            FMenuEntryAdder ? FMenuEntryAdder(caption, name) : FDevMenu->addAction(caption);
        // RetranslateCaptions looks the entry up by this name, so both places must build it alike.
        item->setObjectName(name);
        // The position counts skipped services too. If the second of three services offers no
        // action, the entries carry 0 and 2, which is what PickService needs to fetch the right
        // service.
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] { PluginMenuItemClick(item); });
    }
}

void TPluginHost::BuildPluginToolBar()
{
    const TServiceFolder *folder = PluginRegistry().FindFolder(CSvcDevParamToolBar);
    if (folder == nullptr || (!FQuickBar && !FButtonAdder))
        return;
    // The owner becomes the parent of the buttons and the place where later calls search for them.
    // Without a tool bar it is the host's parent, provided that is a widget.
    QWidget *owner = FQuickBar ? FQuickBar->window() : qobject_cast<QWidget *>(parent());
    if (owner == nullptr)
        return;
    // The button's widget: in the tool bar, or wherever the window's adder put it.
    const auto addButton = [this](QAction *AButton) -> QWidget * {
        if (FButtonAdder)
            return FButtonAdder(AButton);
        FQuickBar->addAction(AButton);
        return FQuickBar->widgetForAction(AButton);
    };
    for (int i = 0; i < folder->Count(); ++i) {
        IService *service = folder->Item(i);
        TPluginParams result;
        if (DescribedAction(service, result) == nullptr)
            continue;
        const QString caption = ValueOr(result, QStringLiteral("Caption"), service->Name());
        QString name = ValueOr(result, QStringLiteral("Name"), service->Name());
        // The name becomes an object name that tests and the inspector look up.
        if (!IsComponentName(name))
            name = service->Name();
        // A button made by an earlier call is found by its name and kept, so repeated calls add
        // neither a second button nor a second spacer.
        QAction *button = owner->findChild<QAction *>(name);
        QWidget *buttonWidget = nullptr;
        if (button == nullptr) {
            // The spacer goes in before the button and only into a tool bar; a window with its own
            // adder arranges its own gaps.
            if (FQuickBar) {
                auto *spacer = new QWidget(FQuickBar);
                spacer->setObjectName(QStringLiteral("%1_Spacer").arg(name));
                spacer->setFixedWidth(CSpacerWidth);
                FQuickBar->addWidget(spacer);
            }
            button = new QAction(caption, owner);
            button->setObjectName(name);
            // As with the menu entries, this is the position in the folder, skipped services
            // included.
            button->setData(i);
            QFont bold = button->font();
            bold.setBold(true);
            button->setFont(bold);
            buttonWidget = addButton(button);
            connect(button, &QAction::triggered, this,
                    [this, button] { PluginToolButtonClick(button); });
            if (QWidget *widget = buttonWidget) {
                widget->setObjectName(QStringLiteral("btn_%1").arg(name));
                widget->setAccessibleDescription(name);
                widget->setFont(bold);
            }
        }
        // A button from an earlier call has no widget at hand yet, so the tool bar is asked for
        // it. This gives nullptr if the button was placed elsewhere, and its width is then left
        // alone.
        if (buttonWidget == nullptr && FQuickBar)
            buttonWidget = FQuickBar->widgetForAction(button);
        if (QWidget *widget = buttonWidget) {
            const int textWidth = QFontMetrics(widget->font()).horizontalAdvance(button->text());
            // Widens only when the text has less than 5 pixels to spare. For a text of 80 pixels,
            // a widget of 84 gets a minimum of 120, while one of 85 stays as it is.
            if (widget->width() < textWidth + 5)
                widget->setMinimumWidth(textWidth + 40);
        }
    }
}

// Looks the module up by MAC at the moment of the click, so no device pointer is kept from the
// time the menu opened. The result is nullptr without a transceiver, a MAC source or a MAC.
TDevice *TPluginHost::MenuDevice() const
{
    if (FSend == nullptr || !FMenuMac)
        return nullptr;
    const QString mac = FMenuMac();
    if (mac.isEmpty())
        return nullptr;
    return FSend->GetDevices().GetDevByMac(mac);
}

void TPluginHost::PluginMenuItemClick(QAction *AItem)
{
    TDevice *dev = MenuDevice();
    if (dev == nullptr || AItem == nullptr)
        return;
    // The module's details travel as named parameters, and "@" names the operation, here the
    // counterpart of the "GetMessage" used for the description.
    PickService(CSvcDevPopupMenu, AItem->data().toInt(), dev,
                TPluginParams{{QStringLiteral("@"), QStringLiteral("SetMessage")},
                              {QStringLiteral("IP"), dev->DsIp()},
                              {QStringLiteral("Name"), dev->DsName()},
                              {QStringLiteral("MAC"), dev->DsMac()},
                              {QStringLiteral("Ver"), dev->DsVer()},
                              {QStringLiteral("BindIP"), dev->BindIP()}});
}

// The module a plug-in button works on: the one whose parameters are shown, else the one
// ticked module. The module whose menu was opened last is no choice the user can see.
TDevice *TPluginHost::ButtonDevice(QString &AsWhy) const
{
    // FSend is used unchecked here; PluginToolButtonClick tests it before calling. A shown module
    // wins even when others are ticked.
    if (TDevice *shown = FSend->GetCurrentDev())
        return shown;
    const TDevices &devs = FSend->GetDevices();
    if (!FbSerial && devs.SelectedCount() == 1)
        return devs.GetSelectedItem(0);
    // AsWhy is filled only on the way to nullptr. On the serial transport ticked modules play no
    // part, so the reason does not mention them.
    if (FbSerial)
        AsWhy = GetResStr(resPluginNoSerialModule);
    else if (devs.SelectedCount() == 0)
        AsWhy = GetResStr(resPluginChooseModule);
    else
        AsWhy = GetResStr(resPluginChooseOneModule).arg(devs.SelectedCount());
    return nullptr;
}

void TPluginHost::PluginToolButtonClick(QAction *AButton)
{
    if (FSend == nullptr || AButton == nullptr)
        return;
    QString why;
    TDevice *dev = ButtonDevice(why);
    // The reason is logged behind the button's caption, so the user sees which click had no
    // effect.
    if (dev == nullptr) {
        if (FLog != nullptr)
            FLog->AddLine(QStringLiteral("%1: %2").arg(AButton->text(), why), ltWarn, QString(),
                          haUnknow);
        return;
    }
    PickService(CSvcDevParamToolBar, AButton->data().toInt(), dev,
                TPluginParams{{QStringLiteral("@"), QStringLiteral("SetMessage")},
                              {QStringLiteral("MAC"), dev->DsMac()},
                              {QStringLiteral("IP"), dev->DsIp()}});
}

void TPluginHost::PickService(const QString &AsPath, int AiIndex, TDevice *ADev,
                              const TPluginParams &AParams)
{
    if (FOpenWindow)
        return; // one plug-in window at a time, as a modal window allows
    const TServiceFolder *folder = PluginRegistry().FindFolder(AsPath);
    IService *service = folder ? folder->Item(AiIndex) : nullptr;
    TFormService *form = service ? service->AsForm() : nullptr;
    // A service without a window ends here, before anything is subscribed or marked as open.
    if (form == nullptr || form->EnsureForm() == nullptr)
        return;
    // Stays -1 when the window offers no action, which tells the closing step that there is no
    // subscription to end.
    int subscribed = -1;
    if (IPluginAction *action = form->Action()) {
        // The window learns its module before it is shown.
        action->DoAction(AParams, nullptr);
        subscribed = NotifyManager().IdByName(Dll2DevName(ADev->DsMac()));
        // An id of -1 on the device means that no subscription is held for it. The test keeps the
        // host from subscribing twice and so from receiving each request twice.
        if (ADev->NotifyId() == -1)
            NotifyManager().Subscribe(subscribed, this);
        ADev->setNotifyId(subscribed);
    }
    // Set before ShowModal because the closing step clears it. Set afterwards, it could name a
    // window that has already closed and block the next one.
    FOpenWindow = form->Form();
    // Not the device pointer: the registry may be replaced while the window is open.
    form->ShowModal([this, subscribed] {
        FOpenWindow = nullptr;
        if (subscribed < 0)
            return;
        NotifyManager().Unsubscribe(subscribed, this);
        // The transceiver may have been taken away while the window was open; the subscription has
        // ended by then, and there are no devices to reset.
        if (FSend == nullptr)
            return;
        TDevices &devs = FSend->GetDevices();
        // The device is found again by its notify id. Putting that back to -1 lets the next
        // opening subscribe anew.
        for (int i = 0; i < devs.Count(); ++i)
            if (TDevice *dev = devs.GetItem(i); dev->NotifyId() == subscribed)
                dev->setNotifyId(-1);
    });
}

void TPluginHost::OnDevRcvStr(TDevice *ADev, const QString &AsStr)
{
    if (ADev == nullptr)
        return;
    TPluginParams params;
    // The text is the only parameter and has no name, so receivers read it by position. It is
    // published under the module's own name, whether or not a window is open.
    params.Add(AsStr);
    NotifyManager().Send(Dev2DllName(ADev->DsMac()), params);
}

void TPluginHost::Notify(int AId, const TPluginParams &AParams, bool &AFireNext)
{
    Q_UNUSED(AFireNext)
    const QString name = NotifyManager().NameOf(AId);
    // An empty MAC yields the bare prefix, which marks notifications meant for the host. Others
    // are ignored.
    const QString prefix = Dll2DevName(QString());
    if (!name.startsWith(prefix))
        return;
    // Exactly 12 characters must follow the prefix to count as a MAC; any other length leaves it
    // empty.
    const QString mac = name.size() == prefix.size() + 12 ? name.mid(prefix.size()) : QString();
    if (FSend == nullptr)
        return;
    // On the serial transport the current device is taken and the MAC in the name is not looked
    // at. Otherwise the MAC selects the device. Even a log line is dropped when no device is
    // found.
    TDevice *dev = FbSerial ? FSend->GetCurrentDev() : FSend->GetDevices().GetDevByMac(mac);
    if (dev == nullptr || (!FbSerial && mac.isEmpty()))
        return;
    // Parameters are read by position, and the first decides what the rest mean. A log request has
    // the text and then the outcome, an upgrade has the outcome, the file and the reason.
    const QString kind = AParams.AsString(0);
    const QString text = AParams.AsString(1);
    if (kind == CNotifyKindLog) {
        const QString outcome = AParams.AsString(2);
        // An outcome that is neither success nor failure, a missing one included, is shown as a
        // hint.
        const TeLineType type = outcome == CNotifyLogOk     ? ltOk
                                : outcome == CNotifyLogFail ? ltWarn
                                                            : ltHint;
        if (FLog != nullptr)
            FLog->AddLine(text, type, QString(), haUnknow);
    } else if (kind == CNotifyKindStr) {
        FSend->SendStrToDev(dev, text);
    } else if (kind == CNotifyKindUpgrade && !FbSerial) {
        // Emitted for network modules only; on the serial transport the end of an upgrade raises
        // no signal.
        Q_EMIT upgradeEnded(dev, text == CNotifyLogOk, AParams.AsString(2), AParams.AsString(3));
    }
}

void TPluginHost::RetranslateCaptions()
{
    // The same choice of owner as in BuildPluginToolBar, so the search starts where the buttons
    // were created.
    QWidget *owner = FQuickBar ? FQuickBar->window() : qobject_cast<QWidget *>(parent());
    const auto recaption = [](const QString &AsFolder, const auto &AFind) {
        const TServiceFolder *folder = PluginRegistry().FindFolder(AsFolder);
        for (int i = 0; folder != nullptr && i < folder->Count(); ++i) {
            IService *service = folder->Item(i);
            // The description is requested afresh each time, since the caption may now be in
            // another language.
            TPluginParams result;
            if (DescribedAction(service, result) == nullptr)
                continue;
            // A service whose entry or button has not been created yet is passed over.
            if (QAction *item = AFind(service, result))
                item->setText(ValueOr(result, QStringLiteral("Caption"), service->Name()));
        }
    };
    recaption(CSvcDevPopupMenu, [owner](IService *AService, const TPluginParams &) -> QAction * {
        return owner ? owner->findChild<QAction *>(
                           QStringLiteral("miPlugin_%1").arg(AService->Name()))
                     : nullptr;
    });
    recaption(CSvcDevParamToolBar,
              [owner](IService *AService, const TPluginParams &AResult) -> QAction * {
                  // Repeats the choice of name from BuildPluginToolBar, including the fallback for
                  // an unsuitable one. If the two differed, the button would not be found and
                  // would keep its old caption.
                  QString name = ValueOr(AResult, QStringLiteral("Name"), AService->Name());
                  if (!IsComponentName(name))
                      name = AService->Name();
                  return owner ? owner->findChild<QAction *>(name) : nullptr;
              });
}
