#pragma once
// A firmware upgrade of several modules in the window, as a fleet job: the Ethernet upgrade
// through the window's one upgrade server (one workflow per module, all at once), or the Wi-Fi
// upgrade through one download server per module (started one after the other, each on the
// next free port). When the transfers are over, every module that took the image is looked for
// again (a search every few seconds, broadcast and to its own address) until it reports
// another version or the wait ends. Everything happens on the window's event loop.

#include "jobs/uFleetJob.h"
#include "jobs/uUpgradeJob.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ISubject_FwUp;
class QTimer;
class TDevice;
class TFwUpWorkflow;
class TUdpTrx;
class TUnicastSweep;
class TWifiUpgrade;

enum class TUpgradeKind
{
    Ethernet,
    Wifi
};

// The command line's name of the upgrade ("eth-upgrade", "wifi-upgrade"): a report of the
// window's upgrade can be retried by the command line.
QString UpgradeCommandWord(TUpgradeKind AKind);

// What the upgrades need of the window.
struct TUpgradeServices
{
    std::function<std::shared_ptr<ISubject_FwUp>()> EthServer;
    std::function<TUdpTrx *()> Trx;
    QString sFeedpost;         // the download server program
    int iProofWaitS = 60;      // how long to look for the new versions
    int iWifiTimeoutS = 60;    // a Wi-Fi module silent this long has failed
    int iSearchEveryMs = 2000; // a search for the modules still unproved
};

class TUpgradeJobRunner : public QObject, public IJobRun
{
    Q_OBJECT
public:
    // A target with sNotStarted set, or without a device, is skipped with that reason.
    TUpgradeJobRunner(TUpgradeKind AKind, const QString &AsFile,
                      const std::vector<TJobTarget> &ATargets, TUpgradeServices AServices,
                      QObject *AParent = nullptr);
    ~TUpgradeJobRunner() override;

    void Start();
    // The upgrade ran elsewhere (the one-module dialog, a plug-in's window) and ended so: taken
    // (the search for the new version follows), or failed with AsReason.
    void StartAfter(bool AbTaken, const QString &AsReason);
    // Every module not ended is cancelled; finished() follows.
    void Stop();
    // A text a module sent (the Wi-Fi upgrade's answer).
    void ModuleText(TDevice *ADev, const QString &AsText);
    bool Uses(const TDevice *ADev) const;

    const std::vector<TJobRecord> &Records() const override { return FJob.Records(); }
    int Progress(size_t AIndex) const override { return FJob.Progress(AIndex); }
    bool Finished() const override { return FJob.Finished(); }
    bool AllSucceeded() const override { return FJob.AllSucceeded(); }

Q_SIGNALS:
    void finished();

private:
    struct TModuleRun;
    void StartEthernet();
    void StartWifiFrom(size_t AFrom);
    void ModuleEnded();
    void BeginProof();
    void ProofTick();
    void SearchForUnproved();
    void Conclude();

    TUpgradeKind FKind;
    QString FsFile;
    std::vector<TJobTarget> FTargets;
    TUpgradeServices FServices;
    TUpgradeJob FJob;
    std::vector<std::unique_ptr<TModuleRun>> FRuns;
    QTimer *FProofTimer;
    QElapsedTimer FProofClock;
    qint64 FiLastSearchMs = 0;
    TUnicastSweep *FSweep = nullptr;
    bool FbConcluded = false;
};
