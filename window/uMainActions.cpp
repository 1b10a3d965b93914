/*
 * Builds the tool bar once in the constructor; after that two inputs keep it current.
 * ApplyTransportUi decides what is visible from the transport and the feature options, while
 * UpdateUartActions swaps the serial button's action and enables the serial commands by the state
 * of the port. No field stores whether the port is open: the button's default action is the
 * record, and ShowUartOpenOrClose reads it back together with FbSerial. The two menus come from
 * the caller and are only opened or attached here.
 */
#include "window/uMainActions.h"

#include "ui/uIcons.h"
#include "ui/uNamed.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TMainActions::TMainActions(QWidget *AParent, QMenu *ASearchMenu, QMenu *ASerialMenu)
    : QObject(AParent), FParent(AParent), FSearchMenu(ASearchMenu), FSerialMenu(ASerialMenu)
{
    MainTool = Named(new QToolBar(QStringLiteral("MainTool"), AParent), QStringLiteral("MainTool"));
    MainTool->setMovable(false);
    MainTool->setFloatable(false);
    // Disabled, this action cannot hide the bar from a menu that lists it.
    MainTool->toggleViewAction()->setEnabled(false);
    // PreventContextMenu swallows the right click; NoContextMenu would hand it on to the parent
    // window.
    MainTool->setContextMenuPolicy(Qt::PreventContextMenu);
    MainTool->setIconSize(QSize(32, 32));
    MainTool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    ActionUseUdp = MakeAction("ActionUseUdp", "通过网络操作", "network-wired", "network");
    ActionUseUart = MakeAction("ActionUseUart", "通过串口操作", "network-modem", "serial");
    // A group is exclusive by default: checking one transport unchecks the other, and a click
    // cannot leave both unchecked.
    auto *transport = new QActionGroup(this);
    for (QAction *action : {ActionUseUdp, ActionUseUart}) {
        action->setCheckable(true);
        transport->addAction(action);
    }
    // setChecked emits toggled, not triggered, so this marks the button without acting as a click.
    ActionUseUdp->setChecked(true);
    ActionSearch = MakeAction("ActionSearch", "刷新设备列表", "system-search", "search");
    ActionSearch->setShortcut(QKeySequence(Qt::Key_F5));
    ActionUartOpen = MakeAction("ActionUartOpen", "打开串口", "media-playback-start", "port-open");
    ActionUartClose =
        MakeAction("ActionUartClose", "关闭串口", "media-playback-stop", "port-close");
    ActionEnCfg = MakeAction("ActionEnCfg", "进入配置状态", "preferences-system", "cfg-enter");
    ActionUartQuery = MakeAction("ActionUartQuery", "读取参数", "view-refresh", "query");
    ActionEntm = MakeAction("ActionEntm", "退出配置状态", "system-log-out", "cfg-exit");
    ActionFwUp = MakeAction("ActionFwUp", "手动固件升级", "system-software-update", "fwup");
    ActionUiDebug = MakeAction("ActionUiDebug", "UI debug", "applications-development", "debug");
    ActionExport = MakeAction("ActionExport", "导出", "document-save", "export");
    ActionImport = MakeAction("ActionImport", "导入", "document-open", "import");
    auto *exchange = new QActionGroup(this);
    // ExclusiveOptional lets a click uncheck the active mode, so neither export nor import may be
    // on; plain exclusivity would leave no way back to that state.
    exchange->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *action : {ActionExport, ActionImport}) {
        action->setCheckable(true);
        exchange->addAction(action);
    }
    ActionLang = MakeAction("ActionLang", "语言", "preferences-desktop-locale", "language");
    dxBarSubItemLang = Named(new QMenu(AParent), QStringLiteral("dxBarSubItemLang"));
    ActionLang->setMenu(dxBarSubItemLang);

    AddNamedAction(MainTool, ActionUseUdp);
    AddNamedAction(MainTool, ActionUseUart);
    MainTool->addSeparator();
    // With MenuButtonPopup the button itself searches and its arrow opens the settings; the
    // language button below opens its menu at once instead.
    if (auto *search = qobject_cast<QToolButton *>(AddNamedAction(MainTool, ActionSearch))) {
        search->setMenu(ASearchMenu);
        search->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // A button of its own rather than one made by the tool bar, so that its default action can be
    // exchanged. The tool bar does not pass its button style to added widgets, hence the settings
    // repeated here.
    dxBarLargeButtonUart = Named(new QToolButton(MainTool), QStringLiteral("dxBarLargeButtonUart"));
    dxBarLargeButtonUart->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    dxBarLargeButtonUart->setIconSize(MainTool->iconSize());
    dxBarLargeButtonUart->setPopupMode(QToolButton::MenuButtonPopup);
    FUartButtonEntry = MainTool->addWidget(dxBarLargeButtonUart);
    // Gives the button its first default action. FbSerial is still false, so both port actions
    // stay hidden until ApplyTransportUi selects serial operation.
    UpdateUartActions(false);
    AddNamedAction(MainTool, ActionEnCfg);
    AddNamedAction(MainTool, ActionUartQuery);
    AddNamedAction(MainTool, ActionEntm);
    MainTool->addSeparator();
    AddNamedAction(MainTool, ActionFwUp);
    MainTool->addSeparator();
    AddNamedAction(MainTool, ActionUiDebug);
    MainTool->addSeparator();
    AddNamedAction(MainTool, ActionExport);
    AddNamedAction(MainTool, ActionImport);
    if (auto *lang = qobject_cast<QToolButton *>(AddNamedAction(MainTool, ActionLang)))
        lang->setPopupMode(QToolButton::InstantPopup);
}

// The action is a child of this object and goes with it. An explicitly set tool tip no longer
// follows the action's text: whoever changes the caption must change the tip too.
QAction *TMainActions::MakeAction(const QString &AsName, const QString &AsCaption,
                                  const QString &AsTheme, const QString &AsOwn)
{
    auto *action = Named(new QAction(VantaIcon(AsTheme, AsOwn), AsCaption, this), AsName);
    action->setToolTip(AsCaption);
    return action;
}

void TMainActions::ApplyTransportUi(bool AbNetwork, const TToolOptions &AOptions)
{
    ActionUiDebug->setVisible(false);
    ActionUseUdp->setVisible(AOptions.bUseUdp);
    ActionUseUart->setVisible(AOptions.bUseUart);
    // An empty std::function throws when called, so it is tested first. The answer is taken anew
    // at each call; a change in what plug-ins offer shows only after the next ApplyTransportUi.
    const bool uartFwUp = AOptions.bFwUp && FUartFwUpAvailable && FUartFwUpAvailable();
    // Each transport has its own switch: on the network bEthFwUp alone decides, and with bFwUp set
    // but bEthFwUp clear the action stays hidden.
    ActionFwUp->setVisible(AbNetwork ? AOptions.bEthFwUp : uartFwUp);
    ActionLang->setVisible(AOptions.bMultiLang);
    ActionEnCfg->setVisible(!AbNetwork && AOptions.bEnCfg);
    ActionEntm->setVisible(!AbNetwork && AOptions.bEntm);
    ActionSearch->setVisible(AbNetwork);
    ActionUartQuery->setVisible(!AbNetwork);
    // Must be set before ShowUartOpenOrClose, which reads it.
    FbSerial = !AbNetwork;
    // A widget in a tool bar is shown and hidden through the action addWidget returned; setVisible
    // on the button itself would not work.
    FUartButtonEntry->setVisible(!AbNetwork);
    ShowUartOpenOrClose();
}

void TMainActions::ShowUartOpenOrClose()
{
    // Menus list the one of the two that applies now, as the tool button shows it.
    const bool open = dxBarLargeButtonUart->defaultAction() == ActionUartClose;
    ActionUartOpen->setVisible(FbSerial && !open);
    ActionUartClose->setVisible(FbSerial && open);
}

void TMainActions::UpdateUartActions(bool AbPortOpen)
{
    QAction *wanted = AbPortOpen ? ActionUartClose : ActionUartOpen;
    // Runs in the update cycle, so the button is touched only on a change. When the port opens,
    // the default action goes from ActionUartOpen to ActionUartClose once, and later calls skip
    // this block.
    if (dxBarLargeButtonUart->defaultAction() != wanted) {
        dxBarLargeButtonUart->setDefaultAction(wanted);
        dxBarLargeButtonUart->setMenu(FSerialMenu);
        dxBarLargeButtonUart->setAccessibleDescription(wanted->objectName());
        ShowUartOpenOrClose();
    }
    // Outside the block above, so these follow the port on every call. Enabling is independent of
    // visibility: ApplyTransportUi may still hide them.
    ActionUartQuery->setEnabled(AbPortOpen);
    ActionEnCfg->setEnabled(AbPortOpen);
    ActionEntm->setEnabled(AbPortOpen);
}

void TMainActions::ShowUartMenu()
{
    // popup, not exec: the window (and a test driving it) goes on while the menu is open. In a
    // narrow window the button may sit in the tool bar's overflow: then below the tool bar.
    QWidget *anchor =
        dxBarLargeButtonUart->isVisible() ? static_cast<QWidget *>(dxBarLargeButtonUart) : MainTool;
    FSerialMenu->popup(anchor->mapToGlobal(anchor->rect().bottomLeft()));
}

void TMainActions::ShowSearchMenu()
{
    // The widget is null when the action has no button, and invisible in serial operation or in
    // the overflow; the tool bar then serves as the anchor.
    QWidget *anchor = MainTool->widgetForAction(ActionSearch);
    if (anchor == nullptr || !anchor->isVisible())
        anchor = MainTool;
    FSearchMenu->popup(anchor->mapToGlobal(anchor->rect().bottomLeft()));
}
