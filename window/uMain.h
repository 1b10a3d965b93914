#pragma once
// The main window: puts the parts together (tool bar, device list, parameter area, log with the
// send box), owns the one transceiver, and runs start-up, the choice of transport and the end.
// Each part is a class of its own; this class only wires them. Building and wiring are in
// uMain.cpp, what the window does on the modules (transport, search, serial, reading) in
// uMainOperate.cpp.

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

class ISend;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolBar;
class QVBoxLayout;
class TDebugSwitch;
class TDevice;
class TDevListPane;
class TDevMenu;
class TFrmDevFwUp;
class TFwUpHost;
class TPluginHost;
class TfrmView;
class TMainExportImport;
class TMainLanguage;
class TMainMenu;
class TMainReach;
class TLogPane;
class TLogSink;
class TMainActions;
class TParamGrid;
class TPfmToolBar;
class TQueryOrder;
class TRichEditCtrl;
class TSaveOrder;
class TSearchSettings;
class TSendBox;
class TSerialSettings;
class TSoftCfg;
class TTransportHost;
class TWindowJobs;
struct TJobSetting;
enum class TUpgradeKind;
struct TWindowJobRequest;
struct TToolOptions;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // ABindAddresses: local addresses the network transceiver binds; empty for all of them.
    explicit TfrmMain(const QStringList &ABindAddresses = {}, QWidget *AParent = nullptr);
    ~TfrmMain() override;

    // For the parts that others add (upgrade dialog, plug-ins, language, export/import,
    // component inspector): the places they hook into.
    ISend *CurrentSend() const;
    TTransportHost *Transport() const { return FTransport; }
    TMainActions *Actions() const { return FActions; }
    QToolBar *MainToolBar() const;
    TDevListPane *DevList() const { return FDevList; }
    TDevMenu *DevMenu() const;
    QGroupBox *ParamsGroup() const { return cxGroupBoxParams; }
    QVBoxLayout *ParamsLayout() const { return FParamsLayout; }
    // Made at the first showing (they need the database); null before.
    TParamGrid *ParamGrid() const { return FGrid; }
    TMainLanguage *Language() const { return FLanguage; }
    TPluginHost *PluginHost() const { return FPluginHost; }
    TMainExportImport *ExportImport() const { return FExportImport; }
    // Fleet jobs: the jobs pane and the job running now.
    TWindowJobs *Jobs() const { return FJobs; }
    // "UI debug": the component inspector, made on first use and kept.
    void ShowInspector();
    TPfmToolBar *PfmToolBar() const { return FPfmBar; }
    TLogPane *LogPane() const { return FLogPane; }
    TRichEditCtrl *MainLog() const;
    TLogSink *LogSink() const;
    QPlainTextEdit *LogEdit() const;
    TSendBox *SendBox() const { return FSendBox; }
    TSearchSettings *SearchSettings() const { return FSearch; }
    TSerialSettings *SerialSettings() const { return FSerial; }
    // The search by address and the conflict rows.
    TMainReach *Reach() const { return FReach; }
    TMainMenu *Menu() const { return FMenu; }

    // Chooses the transport (as ActionUseUdp / ActionUseUart do).
    void UseTransport(bool AbNetwork);
    void ApplyTransportUi(bool AbNetwork);
    void ClearDevsAndGrid();
    // Reads the device's parameters into the grid.
    void QueryDevParams(TDevice *ADev);
    // The database's feature options (all off without a database).
    static TToolOptions ReadToolOptions();

Q_SIGNALS:
    // Once, at the first showing, before the transport is chosen (plug-ins load here).
    void firstShown();
    // A new transceiver is in place (after its handlers are registered).
    void transportChanged(bool AbNetwork);
    // Every text received from a known device (plug-in windows listen).
    void devRcvStr(TDevice *ADev, const QString &AsStr);
    void devRcvQuery(TDevice *ADev, TQueryOrder *AOrder);
    void devRcvSave(TDevice *ADev, TSaveOrder *AOrder);
    // The list and the registry were emptied; pointers to devices are void.
    void devsCleared();
    // A read was asked for (list click, device menu, serial query).
    void queryRequested(TDevice *ADev);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void BuildLayout();
    void CreateGrid();
    void WirePluginHost();
    void WireJobs();
    void WireJobsToGrid();
    // Runs the job on the ticked modules, each getting ASettings.
    bool RunJobOnTicked(TWindowJobRequest ARequest, const std::vector<TJobSetting> &ASettings);
    // The ticked modules' firmware upgrade as a job: the file is asked for, then confirmed.
    void UpgradeTicked(TUpgradeKind AKind);
    void WireUpgradeJobs();
    // The one-module upgrade dialog's outcome goes to the jobs pane, proved there.
    void FollowFwUpDialog(TFrmDevFwUp *ADialog);
    void WireActions();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void TuneLooks();
    void ActionSearchExecute();
    // The start hint goes for good once modules are searched for.
    void EndStartHint();
    void ActionUartOpenExecute();
    void ActionUartCloseExecute();
    void ActionEnCfgExecute();
    void ActionEntmExecute();
    void ActionUartQueryExecute();
    void ClearDevList();
    void UpdateActions();
    // The Ethernet upgrade: for the device of the menu, or for the selected one (by hand when
    // none is selected).
    void OpenFwUpForMenuDevice();
    void ActionFwUpExecute();

    TTransportHost *FTransport;
    TLogPane *FLogPane;
    TSendBox *FSendBox;
    TSearchSettings *FSearch;
    TSerialSettings *FSerial;
    TMainActions *FActions;
    TDevListPane *FDevList;
    TDebugSwitch *FDebugSwitch;
    TSoftCfg *FSoftCfg;
    std::unique_ptr<TFwUpHost> FFwUpHost; // the one upgrade server of the run, made on first use
    QSplitter *FSplitter;
    QGroupBox *cxGroupBoxParams;
    QVBoxLayout *FParamsLayout;
    QLabel *lblStartHint;
    bool FbSearched = false;
    TParamGrid *FGrid = nullptr;    // child of cxGroupBoxParams
    TPfmToolBar *FPfmBar = nullptr; // child of cxGroupBoxParams
    QTimer *FUpdateTimer;
    bool FbShown = false;
    TMainLanguage *FLanguage;
    TPluginHost *FPluginHost = nullptr; // child: unloads the plug-ins with the window
    TMainExportImport *FExportImport;
    TWindowJobs *FJobs = nullptr;
    TMainReach *FReach;
    TMainMenu *FMenu = nullptr;
    std::unique_ptr<TfrmView> FFrmView;
};
