/*
 * Assembles the main window and governs its life. The constructor builds and connects the parts,
 * the first show event adds what needs the database, loads the plug-ins and picks a transport, and
 * the destructor takes things down in a fixed order. Several parts get the transport and the log
 * through small functions asked at the time of use, since both can change or become null. User
 * actions arrive as signals and end at the current ISend, in a dialog or in a job. The parameter
 * grid exists only from FormShow on, and only with a database.
 */
#include "window/uMain.h"

#include "base/uGlobals.h"
#include "base/uProFun.h"
#include "base/uPublic.h"
#include "devices/uDevList.h"
#include "devices/uDevMenu.h"
#include "devices/uSearchSettings.h"
#include "devices/uSerialSettings.h"
#include "fwupui/uFwUpFileDialog.h"
#include "fwupui/uFwUpHost.h"
#include "grid/uParamGrid.h"
#include "grid/uPfmToolBar.h"
#include "inspector/uFrmView.h"
#include "jobsui/uUpgradeJobRunner.h"
#include "jobsui/uWindowJobs.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "pluginhost/uPluginHost.h"
#include "plugins/framework/uPluginManager.h"
#include "store/uDmDatabase.h"
#include "store/uIniFile.h"
#include "store/uSettings.h"
#include "transport/uTRX.h"
#include "ui/uDialogs.h"
#include "ui/uIcons.h"
#include "ui/uNamed.h"
#include "ui/uResStrings.h"
#include "window/uDebugSwitch.h"
#include "window/uLogPane.h"
#include "window/uMainActions.h"
#include "window/uMainExportImport.h"
#include "window/uMainLanguage.h"
#include "window/uMainMenu.h"
#include "window/uMainReach.h"
#include "window/uPaneSizes.h"
#include "window/uSendBox.h"
#include "window/uSoftCfg.h"
#include "window/uTransportHost.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr std::chrono::milliseconds CUpdateInterval{250};
constexpr int CMinPaneSize = 80;
} // namespace

// The order of creation matters: the transport and the log pane come first because later parts
// call into them, the search and serial settings precede the actions that take their menus, and
// the actions precede the debug switch, language and export parts that take single actions. main()
// creates GDmDatabase only after this constructor, so whatever needs the database waits for
// FormShow.
TfrmMain::TfrmMain(const QStringList &ABindAddresses, QWidget *AParent) : QMainWindow(AParent)
{
    InitVantaIcons();
    Named(this, QStringLiteral("frmMain"));
    FTransport = new TTransportHost(this);
    // Set before FormShow triggers the first transport, so the addresses are known by then.
    FTransport->setBindAddresses(ABindAddresses);
    // Null once the transport is gone at the end of the window.
    const auto current = [this] { return FTransport ? FTransport->Current() : nullptr; };
    FLogPane = new TLogPane(this);
    FSendBox = new TSendBox(
        current, [this] { FLogPane->Clear(); }, [this] { return MainLog(); }, this);
    FLogPane->SetBottom(FSendBox);
    FSearch = new TSearchSettings(this, current);
    FSerial = new TSerialSettings(this, current);
    FActions = new TMainActions(this, FSearch->Menu(), FSerial->Menu());
    FDevList = new TDevListPane(
        current, [this] { return MainLog(); }, this);
    FDebugSwitch = new TDebugSwitch(FActions->ActionUiDebug, this);
    FReach = new TMainReach(FTransport, FSearch, FDevList, this);
    connect(this, &TfrmMain::transportChanged, FReach, &TMainReach::TransportChanged);
    FSoftCfg = new TSoftCfg({FSerial->Baud(), FSerial->ByteSize(), FSerial->CommName(),
                             FSerial->FlowControl(), FSerial->LocalIp(), FSerial->Parity(),
                             FSerial->StopBits()});
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(CUpdateInterval);
    BuildLayout();
    FLanguage = new TMainLanguage(this, FActions->ActionLang, FActions->LangMenu());
    // No grid exists yet; CreateGrid hands it over through SetGrid. The code page and the console
    // are asked for through functions, so a later change of language is seen.
    FExportImport = new TMainExportImport(
        cxGroupBoxParams, FActions->ActionExport, FActions->ActionImport, current,
        [this] { return FLanguage->LegacyCodePage(); }, [this] { return FLogPane->MainLog(); });
    connect(this, &TfrmMain::devsCleared, FExportImport, &TMainExportImport::StopImport);
    WirePluginHost();
    WireJobs();
    WireUpgradeJobs();
    WireActions();
    // FJobs may be null here, in which case the menu is given no jobs action.
    FMenu =
        new TMainMenu(this, FActions, FJobs ? FJobs->ActionJobs : nullptr, FDevList->FindEdit());
    // The kept texts come back before the creation steps see the fields.
    FSoftCfg->Load();
    FormCreate();
}

// FSoftCfg has no parent, so it is deleted by hand, and only after FormDestroy has saved through
// it. The fields it saves are still alive then, as the window's children go later, in the base
// class destructor.
TfrmMain::~TfrmMain()
{
    FormDestroy();
    delete FSoftCfg;
}

// Null once FormDestroy has deleted the transport, and possibly while none is current; callers
// test the result before using it.
ISend *TfrmMain::CurrentSend() const
{
    return FTransport ? FTransport->Current() : nullptr;
}

QToolBar *TfrmMain::MainToolBar() const
{
    return FActions->ToolBar();
}

TDevMenu *TfrmMain::DevMenu() const
{
    return FDevList->DevMenu();
}

TRichEditCtrl *TfrmMain::MainLog() const
{
    return FLogPane->MainLog();
}

TLogSink *TfrmMain::LogSink() const
{
    return FLogPane->Sink();
}

QPlainTextEdit *TfrmMain::LogEdit() const
{
    return FLogPane->LogEdit();
}

void TfrmMain::BuildLayout()
{
    addToolBar(Qt::TopToolBarArea, FActions->ToolBar());
    cxGroupBoxParams = Named(new QGroupBox(QStringLiteral("参数及操作区"), this),
                             QStringLiteral("cxGroupBoxParams"));
    FParamsLayout = new QVBoxLayout(cxGroupBoxParams);
    FParamsLayout->setContentsMargins(2, 2, 2, 2);
    // An empty window says where to begin, until the first search.
    lblStartHint = Named(new QLabel(GetResStr(resHintStartSearch), cxGroupBoxParams),
                         QStringLiteral("lblStartHint"));
    lblStartHint->setAlignment(Qt::AlignCenter);
    lblStartHint->setWordWrap(true);
    lblStartHint->setMargin(24);
    QFont hintFont = lblStartHint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 1.25);
    lblStartHint->setFont(hintFont);
    FParamsLayout->addWidget(lblStartHint);

    FSplitter = Named(new QSplitter(Qt::Horizontal, this), QStringLiteral("cxSplitterMain"));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(FDevList);
    FSplitter->addWidget(cxGroupBoxParams);
    FSplitter->addWidget(FLogPane);
    // The casts give the list one element type; three different pointer types would not let the
    // loop deduce it.
    for (QWidget *pane :
         {static_cast<QWidget *>(FDevList), static_cast<QWidget *>(cxGroupBoxParams),
          static_cast<QWidget *>(FLogPane)})
        pane->setMinimumWidth(CMinPaneSize);
    // When the window is resized, the middle pane with the parameters takes the change in width
    // and the outer two keep theirs.
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setStretchFactor(2, 0);
    new TPaneSizes(FSplitter, [this] { return FDevList->FittingWidth(); });
    // Handle 1 lies between the first and second pane, handle 2 between the second and third; Qt
    // keeps handle 0 hidden, so it needs no name.
    Named(FSplitter->handle(1), QStringLiteral("cxSplitter1"));
    Named(FSplitter->handle(2), QStringLiteral("cxSplitter3"));
    setCentralWidget(FSplitter);
    statusBar()->setSizeGripEnabled(true);
}

void TfrmMain::WireActions()
{
    TMainActions *a = FActions;
    connect(a->ActionUiDebug, &QAction::triggered, this, &TfrmMain::ShowInspector);
    // True means the network and false the serial line; FormShow reaches the same slots by
    // triggering one of these two actions.
    connect(a->ActionUseUdp, &QAction::triggered, this, [this] { UseTransport(true); });
    connect(a->ActionUseUart, &QAction::triggered, this, [this] { UseTransport(false); });
    connect(a->ActionSearch, &QAction::triggered, this, &TfrmMain::ActionSearchExecute);
    connect(a->ActionUartOpen, &QAction::triggered, this, &TfrmMain::ActionUartOpenExecute);
    connect(a->ActionUartClose, &QAction::triggered, this, &TfrmMain::ActionUartCloseExecute);
    connect(a->ActionEnCfg, &QAction::triggered, this, &TfrmMain::ActionEnCfgExecute);
    connect(a->ActionEntm, &QAction::triggered, this, &TfrmMain::ActionEntmExecute);
    connect(a->ActionUartQuery, &QAction::triggered, this, &TfrmMain::ActionUartQueryExecute);
    connect(a->ActionFwUp, &QAction::triggered, this, &TfrmMain::ActionFwUpExecute);
    connect(DevMenu()->FwUpEntry(), &QAction::triggered, this, &TfrmMain::OpenFwUpForMenuDevice);
    // The upgrade dialog's file dialog goes through the window's seam.
    SetFwUpOpenFileFn([](QWidget *AParent, const QString &AsDir, const QString &AsFilter) {
        return TDialogs::OpenFileName(AParent, QString(), AsDir, AsFilter);
    });
    addAction(FSendBox->SendAction());
    connect(FUpdateTimer, &QTimer::timeout, this, &TfrmMain::UpdateActions);

    connect(FDevList, &TDevListPane::queryRequested, this, &TfrmMain::QueryDevParams);
    connect(FDevList, &TDevListPane::clearRequested, this, &TfrmMain::ClearDevList);
    connect(FDevList, &TDevListPane::textEdited, FDebugSwitch, &TDebugSwitch::OnTextEdited);
    connect(FSendBox, &TSendBox::textEdited, FDebugSwitch, &TDebugSwitch::OnTextEdited);
    connect(FDebugSwitch, &TDebugSwitch::debugModeChanged, this, [this](bool AbOn) {
        // The transceiver's console picks its hex rendering when it is made.
        if (TTrx *trx = FTransport ? FTransport->CurrentTrx() : nullptr) {
            // The mode is set before the console is made anew; in the other order the new console
            // would keep the old rendering.
            trx->SetDebugMode(AbOn);
            trx->CreatLogCtrl(LogSink());
        }
    });
}

// Works on the module of the device menu, not on the one shown in the grid, and does nothing if
// there is none or it fails the same-net test. The upgrade host is made at the first use and then
// kept.
void TfrmMain::OpenFwUpForMenuDevice()
{
    TDevice *dev = DevMenu()->MenuDevice();
    if (dev == nullptr || !FDevList->IsDevInSameNet(dev, false))
        return;
    if (!FFwUpHost)
        FFwUpHost = std::make_unique<TFwUpHost>(LogSink());
    FollowFwUpDialog(FFwUpHost->OpenForDevice(this, *dev));
}

// Chooses the target in steps. With three modules ticked the upgrade becomes a job; otherwise the
// current device fills the dialog, then the first ticked row, and with neither the dialog opens
// for entry by hand. On a serial transport nothing happens here.
void TfrmMain::ActionFwUpExecute()
{
    if (!FTransport->IsNetwork())
        return; // the serial upgrade belongs to a plug-in
    if (!FFwUpHost)
        FFwUpHost = std::make_unique<TFwUpHost>(LogSink());
    ISend *send = CurrentSend();
    // Several modules ticked: their upgrade is a job.
    if (send != nullptr && send->GetDevices().SelectedCount() > 1) {
        UpgradeTicked(TUpgradeKind::Ethernet);
        return;
    }
    TDevice *dev = send ? send->GetCurrentDev() : nullptr;
    // No module shown in the grid: the first ticked one fills the dialog.
    QTreeWidget *list = FDevList->List();
    // The null test in the condition does two things: it skips the loop when there is a current
    // device and ends it at the first ticked row.
    for (int i = 0; dev == nullptr && i < list->topLevelItemCount(); ++i)
        if (FDevList->IsChecked(list->topLevelItem(i)))
            dev = FDevList->DevOfItem(list->topLevelItem(i));
    FollowFwUpDialog(dev != nullptr ? FFwUpHost->OpenForDevice(this, *dev)
                                    : FFwUpHost->OpenByHand(this));
}

// Last step of the constructor. It reads settings that main() has loaded before making the window.
// A language failure is only a warning in the log, so the window still opens.
void TfrmMain::FormCreate()
{
    TuneLooks();
    FSerial->NormaliseEnumFields();
    FSearch->LoadFromSettings();
    GShowStream = GIniOpt.ATShowStream();
    if (const QString error = FLanguage->LoadLanguages(); !error.isEmpty())
        MainLog()->AddWarn(error);
}

void TfrmMain::TuneLooks()
{
    ClearDevsAndGrid();
    // Without a window manager (a virtual display) maximizing does nothing: take the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    // Adds the maximized bit and keeps the other state bits; the size set above remains as the
    // fallback.
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Show events come again whenever the window is hidden and shown, but FormShow must run once. The
// flag is set before the call, so a show event arriving during FormShow cannot enter it a second
// time.
void TfrmMain::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (!FbShown) {
        FbShown = true;
        FormShow();
    }
}

// Without a database the caller gets the defaults of TToolOptions; otherwise each field comes from
// its own option, read anew at every call.
TToolOptions TfrmMain::ReadToolOptions()
{
    TToolOptions options;
    if (!GDmDatabase)
        return options;
    options.bUseUdp = GDmDatabase->QueryOptBool(QStringLiteral("use_udp_enable"));
    options.bUseUart = GDmDatabase->QueryOptBool(QStringLiteral("use_uart_enable"));
    options.bEthFwUp = GDmDatabase->QueryOptBool(QStringLiteral("eth_fw_up_enable"));
    options.bFwUp = GDmDatabase->QueryOptBool(QStringLiteral("fw_up_enable"));
    options.bMultiLang = GDmDatabase->QueryOptBool(QStringLiteral("multi_lang_enable"));
    options.bEnCfg = GDmDatabase->QueryOptBool(QStringLiteral("encfg_enable"));
    options.bEntm = GDmDatabase->QueryOptBool(QStringLiteral("entm_enable"));
    return options;
}

// Does nothing without a database or when the grid is already there, so FGrid and FPfmBar can stay
// null. Both become children of the parameter box, but FormDestroy deletes them earlier by hand.
void TfrmMain::CreateGrid()
{
    if (!GDmDatabase || FGrid != nullptr)
        return;
    FGrid = new TParamGrid(*GDmDatabase, MainLog(), FLanguage->CaptionRule(), cxGroupBoxParams);
    FGrid->setAccessibleDescription(FGrid->objectName());
    FPfmBar = new TPfmToolBar(*GDmDatabase, FLanguage->CaptionRule(), cxGroupBoxParams);
    FPfmBar->setAccessibleDescription(FPfmBar->objectName());
    FPfmBar->hide();
    FGrid->SetPfmToolBar(FPfmBar, DevMenu()->Menu());
    FParamsLayout->addWidget(FGrid, 1);
    FParamsLayout->addWidget(FPfmBar);
    // The export and import part was made in the constructor without a grid and gets it here.
    FExportImport->SetGrid(FGrid);
    WireJobsToGrid();
    connect(FGrid, &TParamGrid::saveStatusChanged, FDevList, &TDevListPane::OnDevRcvSave);
    connect(FGrid, &TParamGrid::paramGroupCaptionChanged, cxGroupBoxParams, &QGroupBox::setTitle);
    connect(FDevList, &TDevListPane::selectionChanged, FGrid, &TParamGrid::RefreshSelectedDevsRow);
    connect(FPfmBar, &TPfmToolBar::devMenuContentChosen, this, [this](const QString &AsContent) {
        // The transport and the device are looked up at the moment of the choice, as either may
        // have gone since the bar was connected.
        ISend *send = CurrentSend();
        TDevice *dev = DevMenu()->MenuDevice();
        if (send != nullptr && dev != nullptr)
            send->SendStrToDev(dev, AsContent);
    });
}

// Runs in the constructor, long before plug-ins are loaded; the functions given here are called
// later and look up the menu and the transport at that time.
void TfrmMain::WirePluginHost()
{
    FPluginHost = new TPluginHost(this);
    FPluginHost->SetMenuMacSource([this] { return DevMenu()->TitleMac(); });
    // The two calls take their texts in opposite order: the host passes caption then name, the
    // menu wants name then caption. Swapping them would still compile, since both are strings.
    FPluginHost->SetMenuEntryAdder([this](const QString &AsCaption, const QString &AsName) {
        return DevMenu()->AddPluginEntry(AsName, AsCaption);
    });
    connect(this, &TfrmMain::devRcvStr, FPluginHost, &TPluginHost::OnDevRcvStr);
    // The second argument is true for the serial line, the reverse of what the signal carries.
    connect(this, &TfrmMain::transportChanged, FPluginHost,
            [this](bool AbNetwork) { FPluginHost->SetSend(CurrentSend(), !AbNetwork); });
    // Passed as a function, not a value: the service can appear only once FormShow has loaded the
    // plug-ins.
    FActions->setUartFwUpAvailable([this] { return FPluginHost->HasService(CSvcUartFwUp); });
}

// Second half of the start, run at the first show, when main() has the database open. The grid and
// its bar come first because plug-in buttons go into that bar; then the host gets its log and
// button adder, then plug-ins load, then a transport is chosen. Moving the transport ahead of the
// plug-ins would let its first transportChanged pass before they are loaded.
void TfrmMain::FormShow()
{
    CreateGrid();
    // Plug-ins come before the first transport, so their entries and services are there.
    FPluginHost->SetLog(MainLog());
    // Has to be set before LoadPlugins, or a plug-in adding a button while it loads would find no
    // adder.
    FPluginHost->SetButtonAdder(
        [this](QAction *AAction) { return FPfmBar->AddPluginButton(AAction); });
    SetPluginFolders(GetAppPath(), GetWorkPath());
    FPluginHost->LoadPlugins(GetPluginPath());
    Q_EMIT firstShown();
    if (GDmDatabase) {
        GCompanyShortName = GDmDatabase->QueryOptStr(QStringLiteral("company_short_name"));
        GProductName = GDmDatabase->QueryOptStr(QStringLiteral("product_name"));
    }
    // Names "A" and "B" with version 1.2 give "A-B V1.2". The three texts go in by one arg() call,
    // so a percent sign with a digit inside a name is not taken for a placeholder.
    const QString caption = QStringLiteral("%1-%2 V%3")
                                .arg(GCompanyShortName, GProductName,
                                     GetFileVersionStr(QCoreApplication::applicationFilePath()));
    setWindowTitle(caption);
    QApplication::setApplicationDisplayName(caption);
    // With no database, or with the option off, the serial line is chosen. trigger() takes the
    // same path as a click by the user.
    const bool network =
        GDmDatabase && GDmDatabase->QueryOptBool(QStringLiteral("default_use_udp"));
    (network ? FActions->ActionUseUdp : FActions->ActionUseUart)->trigger();
    // Started last, so UpdateActions is not called by the timer before the grid and the first
    // transport have been set up.
    FUpdateTimer->start();
}

// The view is made at the first call and reused. Every call centres it again: a window centre at
// (800, 500) and a view of 400 by 300, whose own centre is (199, 149), put its corner at (601,
// 351).
void TfrmMain::ShowInspector()
{
    if (!FFrmView)
        FFrmView = std::make_unique<TfrmView>(this);
    FFrmView->move(geometry().center() - FFrmView->rect().center());
    FFrmView->show();
    FFrmView->raise();
}

// Takes the window apart in order of use: timer, device list, the senders held by grid and bar,
// transport, grid and bar, main console, and last the files. Each object goes before the one it
// depends on. The pointers are set to null as they are freed, because functions handed out in the
// constructor may still ask for them until the child objects are gone.
void TfrmMain::FormDestroy()
{
    // Whatever runs the event loop further down, such as an error dialog, must not let
    // UpdateActions work on freed objects.
    FUpdateTimer->stop();
    ClearDevsAndGrid();
    // The grid and the bar outlive the transport by a few lines, so they let go of its ISend
    // first.
    if (FGrid != nullptr)
        FGrid->SetSend(nullptr);
    if (FPfmBar != nullptr)
        FPfmBar->SetSend(nullptr);
    // Closes the port before the window goes.
    FTransport->Release();
    delete FTransport;
    // The function named current and CurrentSend() test this pointer; left dangling, it would lead
    // them into freed memory.
    FTransport = nullptr;
    // The grid writes into the main log: it goes before the log's console.
    delete FGrid;
    FGrid = nullptr;
    delete FPfmBar;
    FPfmBar = nullptr;
    FLogPane->FreeMainLog();
    // A file that cannot be written is shown as Cfg.ini's is at the end of the program: the
    // user's choices would otherwise be lost without a word.
    QStringList failures;
    // Failures are gathered and shown at the end, so a language file that cannot be written does
    // not keep the other settings from being saved.
    if (const QString error = FLanguage->SaveLanguages(); !error.isEmpty())
        failures << error;
    // This runs inside the destructor, where an escaping exception would end the program, so the
    // write error is caught and turned into text.
    try {
        FSoftCfg->Save();
    } catch (const EIniFileError &e) {
        failures << QString::fromLocal8Bit(e.what());
    }
    // The dialogs get no parent because the window is already being destroyed.
    for (const QString &failure : std::as_const(failures))
        TDialogs::Error(nullptr, failure);
}
