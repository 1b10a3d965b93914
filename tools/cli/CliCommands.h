#pragma once
// The commands of vanta-cli over one session; each returns the process exit status.

#include "tools/cli/CliOptions.h"

#include <vector>

constexpr int CExitOk = 0;
constexpr int CExitFailed = 1; // a module failed, nothing matched, or stdout failed
constexpr int CExitUsage = 2;
// Ended by signal N: 128 + N, as a shell reports it (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
constexpr int CExitSignalBase = 128;

int RunCliCommand(const TCliOptions &AOptions);

class TCliSession;
class TDevice;
class TOrders;
struct TCliReport;

// The command database the options name, or the one beside the executable.
QString DbFileOf(const TCliOptions &AOptions);
// Fills AOrders from the command database, read only: a missing file is not created and an
// older file is not upgraded (the main program does that).
bool LoadQueryOrders(const QString &AsDbFile, TOrders &AOrders, QString &AsError);
// The modules a command works on: the serial line's one module, or those of a search. A MAC
// target stands for one module: when two report it (a cloned configuration), the command is
// refused rather than sent to either. A module whose address another listed module shares is
// never a target: a single target is refused; with "all" it gets a not-started result in
// AReport and the others go on. Returns an exit status, CExitOk when ADevs is filled.
int FindTargets(TCliSession &ASession, const TCliOptions &AOptions, std::vector<TDevice *> &ADevs,
                TCliReport &AReport);
// Serial modules take AT commands only in configuration mode (--enter-config, --exit-config).
bool EnterConfig(TCliSession &ASession, TDevice *ADev, const TCliOptions &AOptions,
                 TCliReport &AReport);
bool ExitConfig(TCliSession &ASession, TDevice *ADev, const TCliOptions &AOptions);
// After the serial port vanished nothing more was decided: say so instead of a time-out.
void MarkPortGone(TCliSession &ASession, const TCliOptions &AOptions, TCliReport &AReport);
// The command's name as the JSON document gives it.
QString CliCommandName(TCliCommand ACommand);
// A run that ends before any module is touched: the reason on stderr and as the document's
// message (AsMessage), and CExitFailed.
int RefuseRun(QString &AsMessage, const QString &AsReason);
// The upgrade command's firmware file, checked as its kind of module needs it.
bool CheckUpgradeFile(const TCliOptions &AOptions, QString &AsError);
