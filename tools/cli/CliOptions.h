#pragma once
// The command line of vanta-cli: what to do, to which modules, and how to reach them.
// Parsing never talks to the network or the disk; defaults for the timing and the search come
// from the settings the caller loaded before.

#include "base/uAddressTargets.h"
#include "transport/uTrxParams.h"
#include "watch/uWatchOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TCliCommand
{
    Search,
    Read,
    Set,
    Send,
    EthUpgrade,
    WifiUpgrade,
    WifiJoin,
    // fleet jobs
    Backup,
    Diff,
    Apply,
    Retry,
    Restore,
    // a long-running watch of the fleet
    Watch
};

struct TCliOptions
{
    TCliCommand Command = TCliCommand::Search;
    QString sTarget;          // MAC, IP, "all" or "-" (serial); empty for search
    QStringList Assignments;  // set: "CMD=VALUES", as given
    QByteArray SendBytes;     // send: the bytes after escape decoding
    QString sFile;            // eth-upgrade, wifi-upgrade: the firmware file
    bool bNoMacCheck = false; // eth-upgrade: answer the firmware tag from any MAC
    bool bJson = false;
    bool bVerbose = false;
    bool bNoEol = false; // send: never append CR LF
    int iWaitMs = 1500;  // search and send: how long to listen at most
    // search and send: the listening ends this long after the last answer, once what was looked
    // for answered; 0 listens the whole wait
    int iGapMs = 150;
    QString sDbFile; // empty: beside the executable
    QString sSearchWord;
    quint16 iSearchPort = 0;
    int iIntervalMs = 0;
    int iReSendNum = 0;
    QStringList BindAddresses; // empty: every local IPv4 address
    // --range: addresses searched by unicast instead of the broadcast (modules behind routers)
    TAddressTargets Ranges;
    QStringList HostsFiles; // --hosts: address book files whose entries are searched too
    int iRate = 2000;       // --rate: datagrams per second of the unicast search
    // The search is a unicast sweep of Ranges and the hosts files, not a broadcast.
    bool Sweeps() const { return !Ranges.IsEmpty() || !HostsFiles.isEmpty(); }

    bool bSerial = false;
    TrOpenCom Serial;
    bool bEnterConfig = false;
    bool bExitConfig = false;

    QString sSsid;             // wifi-join
    QString sKey;              // wifi-join: the key as typed (also "none": a key like any other)
    bool bOpenNetwork = false; // wifi-join --open: no key
    bool bApSta = false;       // wifi-join: APSTA instead of STA
    int iTimeoutS = 60;        // wifi-upgrade: seconds without a word from the module
    int iProofWaitS = 60;      // upgrades: how long to look for the module's new version
    QString sExpectVersion;    // upgrades: the version the module must report after it

    QString sDir;            // backup, restore: the backup folder
    QString sBackupDir;      // apply --backup
    QString sReportFile;     // --report
    bool bVerify = false;    // apply --verify
    bool bSendAll = false;   // apply --send-all
    bool bAllowSame = false; // set, apply --allow-same: one name or address to several modules
    QString sSheetFile;      // apply --sheet: each module its own row of values
    QString sSheetOut;       // backup --sheet-out: the fleet's values as such a sheet
    QString sAssignIp;       // apply --assign-ip A.B.C.D/N: consecutive static addresses
    QString sGateway;        // apply --gateway (with --assign-ip)
    QString sNameTemplate;   // apply --name: "Line3-{n}", "{mac}"
    bool bRestart = false;   // apply --restart: restart the changed modules and prove them back
    // apply: each module gets its own values
    bool EachOwn() const
    {
        return !sSheetFile.isEmpty() || !sAssignIp.isEmpty() || !sNameTemplate.isEmpty();
    }

    TWatchOptions Watch; // watch
};

// Defaults that come from "Cfg.ini" (or its built-in defaults).
struct TCliDefaults
{
    QString sSearchWord;
    quint16 iSearchPort = 0;
    int iUdpIntervalMs = 0;
    int iUartIntervalMs = 0;
    int iReSendNum = 0;
};

struct TCliParseResult
{
    enum TKind
    {
        prRun,  // options are complete
        prExit, // --help or --version was printed; exit 0
        prUsage // bad command line; sError says why; exit 2
    } Kind = prRun;
    QString sError;
};

// AArgs includes the program name as its first item, as QCoreApplication::arguments() does.
TCliParseResult ParseCliOptions(const QStringList &AArgs, const TCliDefaults &ADefaults,
                                TCliOptions &AOptions);
QString CliUsageText();
