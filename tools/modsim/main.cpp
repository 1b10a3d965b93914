// modsim: simulated serial-to-network modules for trying and testing Vanta without hardware.

#include "NetFront.h"
#include "SerialFront.h"
#include "SimDatabase.h"
#include "SimDump.h"
#include "SimEthUpgrade.h"
#include "SimLog.h"
#include "SimOptions.h"
#include "SimSignals.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {

// Flushed on each line because stdout is block-buffered when it goes to a pipe or file; a program
// waiting for the line would otherwise not see it until the buffer fills or the process ends.
void announce(const QString &line)
{
    std::printf("modsim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Numbers count from 1. The identity is first made from the number and address, and a MAC from
// that module's behaviour options then replaces the generated one.
std::unique_ptr<SimModule> makeModule(const SimOptions &options, int number, const QString &ip,
                                      const std::shared_ptr<const SimCommandSet> &commands)
{
    QString unused;
    const SimBehaviour behaviour = options.behaviourOf(number, &unused);
    SimIdentity identity = SimIdentity::make(number, ip, options.version);
    if (!behaviour.mac.isEmpty())
        identity = SimIdentity::withMac(identity, behaviour.mac);
    return std::make_unique<SimModule>(identity, commands, behaviour);
}

bool startSerial(const SimOptions &options, const std::shared_ptr<const SimCommandSet> &commands,
                 QObject *owner, QList<SimModule *> *modules)
{
    SerialConfig config;
    config.path = options.serialPath;
    config.baud = options.baud;
    config.commandsAlways = options.serialCmdMode;
    config.pauseMs = options.pauseMs;
    config.verbose = options.verbose;
    config.seed = options.seed;
    auto *front =
        new SerialFront(makeModule(options, 1, QStringLiteral("0.0.0.0"), commands), config, owner);
    *modules = {front->module()};
    QString error;
    if (!front->open(&error)) {
        simLog(error);
        return false;
    }
    announce(QStringLiteral("1 modules on serial %1 at %2 baud").arg(config.path).arg(config.baud));
    return true;
}

// Adds the Ethernet upgrade to the single module of the --addr style setup; the caller must
// already have handed that module to the front, since the callback below keeps a plain pointer to
// it.
bool startEthUpgrade(const SimOptions &options, SimModule *module, NetFront *front)
{
    EthUpgradeConfig config;
    config.address = options.addr;
    config.any = options.any;
    config.mac = module->identity().mac;
    config.installed = [module](const QString &version) { module->setInstalledVersion(version); };
    config.tag = options.fwTag;
    config.expectFile = options.upgradeExpect;
    config.verbose = options.verbose;
    QString error;
    // Applied after the fixed fields above, and the first bad option ends the start.
    for (const QString &option : options.upgradeOptions)
        if (!config.apply(option, &error)) {
            simLog(error);
            return false;
        }
    auto *upgrade = new SimEthUpgrade(config, front);
    if (!upgrade->start(&error)) {
        simLog(error);
        return false;
    }
    // Hooked up only once start() has succeeded, so no command is passed to an upgrade that is not
    // running.
    front->setCommandHook(
        [upgrade](const QByteArray &request) { return upgrade->answer(request); });
    return true;
}

// Works in one of two ways. With an explicit address there is one module, which may take its own
// MAC, bind to all interfaces and offer the Ethernet upgrade. Without one, options.count modules
// get consecutive addresses counted up from options.base.
bool startNetwork(const SimOptions &options, const std::shared_ptr<const SimCommandSet> &commands,
                  QObject *owner, QList<SimModule *> *modules)
{
    auto *front = new NetFront(
        NetConfig{options.port, options.searchWord, options.verbose, options.seed}, owner);
    // The front owns the modules and lives as long as the event loop runs.
    const auto collect = [front, modules] { *modules = front->modules(); };
    QString error;
    if (!options.addr.isNull()) {
        const QHostAddress bind = options.any ? QHostAddress(QHostAddress::AnyIPv4) : options.addr;
        auto module = makeModule(options, 1, options.addr.toString(), commands);
        // This MAC wins over one from the behaviour options, because makeModule has already
        // applied that one. The module is rebuilt with its behaviour carried over.
        if (!options.mac.isEmpty())
            module =
                std::make_unique<SimModule>(SimIdentity::withMac(module->identity(), options.mac),
                                            commands, module->behaviour());
        // Taken before the move below, which leaves module null.
        SimModule *const simModule = module.get(); // the front owns it from here
        if (!front->addModule(std::move(module), bind, &error) ||
            (!options.any && !front->listenBroadcast(&error))) {
            simLog(error);
            return false;
        }
        if (options.ethUpgrade && !startEthUpgrade(options, simModule, front))
            return false;
        // Copies the front's list, so it has to run after the last addModule.
        collect();
        announce(QStringLiteral("1 modules on %1..%1 port %2%3")
                     .arg(options.addr.toString())
                     .arg(options.port)
                     .arg(options.any ? QStringLiteral(" (bound to 0.0.0.0)") : QString()));
        return true;
    }
    const quint32 first = options.base.toIPv4Address();
    for (int i = 0; i < options.count; ++i) {
        const QHostAddress address(first + quint32(i));
        // The first address that cannot be added stops the whole start; there is no run with fewer
        // modules than asked for.
        if (!front->addModule(makeModule(options, i + 1, address.toString(), commands), address,
                              &error)) {
            simLog(error);
            return false;
        }
    }
    if (!front->listenBroadcast(&error)) {
        simLog(error);
        return false;
    }
    collect();
    announce(QStringLiteral("%1 modules on %2..%3 port %4")
                 .arg(options.count)
                 .arg(options.base.toString(),
                      QHostAddress(first + quint32(options.count - 1)).toString())
                 .arg(options.port));
    return true;
}

} // namespace

// Exit codes: 2 for bad options, 1 when the start or the final dump fails, otherwise the event
// loop's own code.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTA_VERSION));

    SimOptions options;
    QString error;
    if (!parseSimOptions(QCoreApplication::arguments(), &options, &error)) {
        simLog(error + QStringLiteral(" (see --help)"));
        return 2;
    }
    QString note;
    // One constant command set is shared by all the modules rather than copied for each.
    auto commands = std::make_shared<const SimCommandSet>(SimDatabase::load(options.dbPath, &note));
    if (!note.isEmpty())
        simLog(note);
    else if (options.verbose)
        simLog(QStringLiteral("%1 commands from %2")
                   .arg(commands->commands.size())
                   .arg(commands->source));
    simLog(QStringLiteral("seed %1").arg(options.seed));

    QList<SimModule *> modules;
    // Holds the module list by reference, so it can be set up while the list is still empty and
    // sees whatever the start functions put there later.
    const auto dump = [&options, &modules] {
        QString why;
        if (!SimDump::write(options.dumpPath, modules, &why)) {
            simLog(why);
            return false;
        }
        if (options.verbose)
            simLog(QStringLiteral("dump written to %1").arg(options.dumpPath));
        return true;
    };
    const auto onUser1 = [&options, &dump] {
        if (options.dumpPath.isEmpty())
            simLog(QStringLiteral("SIGUSR1 ignored: no --dump file"));
        else
            dump();
    };
    // Installed before the modules start, so by the time the "modsim: ..." line appears a script
    // that waited for it can already send signals.
    if (!watchSignals(&app, onUser1))
        simLog(QStringLiteral("cannot catch SIGINT/SIGTERM/SIGUSR1; they end modsim abruptly"));

    const bool started = options.serialPath.isEmpty()
                             ? startNetwork(options, commands, &app, &modules)
                             : startSerial(options, commands, &app, &modules);
    if (!started)
        return 1;
    // The modules are still alive after this returns, since their front hangs on app, which is
    // destroyed only when main ends; the dump below relies on that.
    const int code = app.exec();
    // The last word on what the modules hold, for a checker that ended us.
    if (!options.dumpPath.isEmpty() && !dump())
        return code == 0 ? 1 : code;
    return code;
}
