#include "SimOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <limits>

namespace {

// The command database beside the executable (build folder), else the installed one.
QString deliveredDb()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString beside = bin.filePath(QStringLiteral("data.db"));
    const QString installed =
        QDir::cleanPath(bin.filePath(QStringLiteral(VANTA_REL_DATADIR "/data.db")));
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

} // namespace

namespace {

const char *const kDescription = R"(
Simulates serial-to-network modules so that Vanta can be tried and tested without hardware.

Network (default): modules 1..N on consecutive loopback addresses from --base, each a UDP
socket on its own address and the search port, plus one socket on 255.255.255.255 that hears
the broadcast search. The search word (compared without letter case, blanks trimmed) is answered
by every module with "IP,MAC,name,version" from its own address and port; AT commands sent to a
module's address and port are answered to the sender.
Serial (--serial): one module on a tty, e.g. one end of
  socat -d -d pty,raw,echo=0 pty,raw,echo=0
It ignores data until "+++" (answered "a"); the host's "a" is answered "+ok" and opens
configuration mode, where AT commands are answered; "AT+ENTM" answers "+OK" and leaves it.

Protocol: "AT+CMD" answers "+OK=v1,v2" (values with a comma, quote or blank in double quotes);
"AT+CMD=a,b" stores the values and answers "+OK"; every answer ends with CR LF CR LF.
Errors: +ERR=-1 told to fail, -2 unknown command, -3 not AT+WORD[=values], -4 wrong number of
values, -5 read-only value. Commands and defaults come from the command database (tables cmd
and param); VER, MAC, MID (name), E (echo on/off), Z, ENTM and RELD (restore defaults) are
built in. Module n has MAC 02A5C0 + n in 6 hex digits and name Vanta-Sim-nnnn.

Behaviour options apply to every module; --module N:OPTS applies them to module N only, e.g.
  --module 2:silent --module 3:delay=500,error=VER --module 1:echo,split
with OPTS from: echo split error=CMD error-all silent silent-after=K delay=MS name-first
mac=HEX (another module's MAC, as a cloned configuration) bare-values
said-ip=A.B.C.D (the address its search answer reports, as behind a router)
and the Wi-Fi and hostile options below.

Hostile answering (global, or per module in --module N:OPTS without the dashes), drawn from one
generator per module seeded from --seed and the module number, so a run repeats exactly and one
module's traffic never changes another's faults. Only answers to commands suffer; the search
answer never does.
  --answer-delay MIN-MAX  each answer waits a random time (ms) in the range, on top of --delay;
                          a module's answers still leave in order
  --duplicate P           chance (0..1) that an answer goes out twice; the copy follows after
                          --duplicate-delay MIN-MAX ms (default 50-300), in the module's order
  --lose P                chance that an answer is not sent (the command still takes effect)
  --stale P               chance per command that a copy of one of the module's last 8
                          distinct answers goes out just before its answer
The seed in use is printed on stderr at start.

Truth dump (--dump FILE): on SIGUSR1 and when modsim ends, FILE is replaced (a temporary file
renamed over it) by JSON of what every module holds:
  {"modules":[{"number":1,"ip":"127.0.0.2","mac":"02A5C0000001","name":"Vanta-Sim-0001",
    "version":"V1.0.0","answers":{"UART":"+OK=115200,8,1,NONE,NFC",...},
    "writes":[{"cmd":"UART","values":"9600,8,1,NONE,NFC","answer":"+OK"},...]}]}
"answers" holds, for every stored command and MID, MAC, VER and E, the answer line a query
would get now; "writes" every save received, in order, with the answer given before any
hostile fault. A byte beyond ASCII reads \xHH in a string's value and a backslash \\
(in the file, JSON-escaped: \\xHH and \\\\).

forget=CMD (in --module N:OPTS): a save of CMD answers +OK, but the module keeps its old value.
refuse=CMD (in --module N:OPTS): a save of CMD answers +ERR=-1; a read of it still answers.
Wi-Fi: AT+WSCAN answers an access-point list ("+OK=", a header with "SSID,BSSID", one line per
network) in several datagrams; AT+WMODE and AT+WSTA store their values; AT+Z answers "+OK" and
then hears nothing while it restarts (a stored AT+WANN=STATIC,ip,... then takes effect: the
module moves to that address); AT+HTTPUPG=ip:port,file fetches the file from that
download server, checks the header's size and checksum and answers "+OK" or "+ERR=-6" (nothing
when the server cannot be reached). --wifi OPTS (or --module N:OPTS) with OPTS from:
scan-pieces=N (default 3), restart-ms=MS (1500), upg-rate=BYTES_PER_S (262144; 0 no limit),
upg=ok|err|failed|stall (answer after the download; stall never answers),
upg-version=V (after a good upgrade the module restarts and reports version V).

Ethernet upgrade (--eth-upgrade, with --addr, as root): the 30-byte datagram to port 9 with the
module's MAC makes it broadcast a BOOTP request from 0.0.0.0:68 with its MAC and firmware tag
(--fw-tag), fetch the image by TFTP from the server the reply names, check it (--upgrade-expect)
and print "modsim: upgrade MAC ok N bytes crc32 X" or "... failed: why"; "AT+FWUPST" answers
"+OK=state,bytes,crc32". --upgrade takes wrong-tag, wrong-mac, silent, lose-reply,
repeat-request (the first TFTP answer is lost; the request goes again from a new port),
version=V (after a good upgrade the module reports version V),
broadcast-request (the TFTP read request goes to the subnet's broadcast address), slow=MS,
loss=PERCENT.

Ready line on stdout: "modsim: N modules on A..B port P" (or the serial path). SIGINT or
SIGTERM ends it cleanly.)";

bool toInt(const QString &text, qint64 lo, qint64 hi, const QString &what, qint64 *out,
           QString *error)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < lo || n > hi) {
        *error = QStringLiteral("%1 must be a whole number from %2 to %3 (got \"%4\")")
                     .arg(what)
                     .arg(lo)
                     .arg(hi)
                     .arg(text);
        return false;
    }
    *out = n;
    return true;
}

bool toIPv4(const QString &text, const QString &what, QHostAddress *out, QString *error)
{
    const QHostAddress address(text);
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        *error = QStringLiteral("%1 must be an IPv4 address (got \"%2\")").arg(what, text);
        return false;
    }
    *out = address;
    return true;
}

bool readPerModule(const QStringList &items, int count, QHash<int, QStringList> *out,
                   QString *error)
{
    for (const QString &item : items) {
        const int colon = item.indexOf(QLatin1Char(':'));
        qint64 number = 0;
        if (colon < 0 ||
            !toInt(item.left(colon), 1, count, QStringLiteral("--module number"), &number, error)) {
            if (colon < 0)
                *error = QStringLiteral("--module needs N:OPTIONS (got \"%1\")").arg(item);
            return false;
        }
        (*out)[int(number)] << item.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return true;
}

bool applyOption(SimBehaviour *behaviour, const QString &option, QString *error)
{
    const int eq = option.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? option.trimmed() : option.left(eq).trimmed();
    const QString value = eq < 0 ? QString() : option.mid(eq + 1);
    return behaviour->apply(key, value, error);
}

} // namespace

SimBehaviour SimOptions::behaviourOf(int number, QString *error) const
{
    SimBehaviour behaviour = global;
    for (const QString &option : perModule.value(number))
        if (!applyOption(&behaviour, option, error))
            break;
    return behaviour;
}

bool parseSimOptions(const QStringList &arguments, SimOptions *o, QString *error)
{
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kDescription));
    p.addHelpOption();
    p.addVersionOption();
    const auto opt = [&p](const char *name, const char *help, const char *value = nullptr) {
        QCommandLineOption option(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value)
            option.setValueName(QString::fromLatin1(value));
        p.addOption(option);
    };
    opt("db", "Command database (default: data.db beside modsim).", "PATH");
    opt("count", "Number of network modules (default 3).", "N");
    opt("port", "Search and command port (default 48899).", "PORT");
    opt("word", "Search word (default VANTA-FIND).", "WORD");
    opt("base", "Address of module 1; the others follow (default 127.0.0.2).", "IP");
    opt("addr", "One module on this address (e.g. inside a network namespace).", "IP");
    opt("any", "With --addr: bind the module to 0.0.0.0 so it hears broadcasts on any "
               "interface (a socket on a unicast address does not).");
    opt("fw", "Firmware version the modules report (default V1.0.0).", "VERSION");
    opt("serial", "Run one module on this tty instead of the network.", "PATH");
    opt("baud", "Baud rate of --serial (default 115200).", "BAUD");
    opt("serial-cmd-mode", "Answer AT commands on the serial line in transparent mode too.");
    opt("pause-ms", "Serial: pause this long inside each reply (arrives as two chunks).", "MS");
    opt("echo", "Replies begin with the command text as received.");
    opt("split", "Replies leave in two pieces: the echo and the answer, else cut in the middle.");
    opt("error", "This command answers +ERR=-1 (repeatable).", "CMD");
    opt("error-all", "Every command answers +ERR=-1.");
    opt("silent", "Commands get no answer (the search still does).");
    opt("silent-after", "Answer K commands, then keep silent.", "K");
    opt("delay", "Wait before each answer, search answers included.", "MS");
    opt("name-first", "Search answer as IP,name,MAC,version.");
    opt("bare-values", "Answer values without quotes (\"+OK=a b,c\"), as some modules do.");
    opt("wifi", "Wi-Fi options for every module, e.g. upg=err,scan-pieces=2 (repeatable).", "OPTS");
    opt("module", "Options for module N only, e.g. 2:silent,delay=300 (repeatable).", "N:OPTS");
    opt("eth-upgrade", "With --addr: the module takes Ethernet upgrades (port 9, BOOTP, TFTP).");
    opt("mac", "With --addr: the module's MAC (12 hex digits).", "MAC");
    opt("fw-tag", "Firmware tag sent in the BOOTP request (4 characters, default VNT1).", "TAG");
    opt("upgrade", "Upgrade misbehaviour, comma-separated (see above).", "OPTS");
    opt("upgrade-expect", "The fetched image must equal this file from byte 4.", "FILE");
    opt("seed", "Seed of the hostile answering (default 1).", "N");
    opt("answer-delay", "Delay each command answer by a random time in the range.", "MIN-MAX");
    opt("duplicate", "Chance (0..1) that an answer is sent twice.", "P");
    opt("duplicate-delay", "When the copy follows (default 50-300).", "MIN-MAX");
    opt("lose", "Chance (0..1) that an answer is not sent.", "P");
    opt("stale", "Chance (0..1) per command of an older answer sent first.", "P");
    opt("dump", "Write what every module holds to this file on SIGUSR1 and at the end.", "FILE");
    opt("verbose", "Log every datagram and serial chunk to stderr.");
    p.process(arguments); // --help, --version and unknown options end the program here

    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first());
        return false;
    }
    qint64 n = 0;
    o->dbPath = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db")) : deliveredDb();
    if (p.isSet(QStringLiteral("count"))) {
        if (!toInt(p.value(QStringLiteral("count")), 1, 65000, QStringLiteral("--count"), &n,
                   error))
            return false;
        o->count = int(n);
    }
    if (p.isSet(QStringLiteral("port"))) {
        if (!toInt(p.value(QStringLiteral("port")), 1, 65535, QStringLiteral("--port"), &n, error))
            return false;
        o->port = quint16(n);
    }
    if (p.isSet(QStringLiteral("word"))) {
        o->searchWord = p.value(QStringLiteral("word")).trimmed();
        if (o->searchWord.isEmpty()) {
            *error = QStringLiteral("--word must not be empty");
            return false;
        }
    }
    if (p.isSet(QStringLiteral("base")) &&
        !toIPv4(p.value(QStringLiteral("base")), QStringLiteral("--base"), &o->base, error))
        return false;
    if (p.isSet(QStringLiteral("addr"))) {
        if (!toIPv4(p.value(QStringLiteral("addr")), QStringLiteral("--addr"), &o->addr, error))
            return false;
        if (p.isSet(QStringLiteral("base")) ||
            (p.isSet(QStringLiteral("count")) && o->count != 1)) {
            *error = QStringLiteral("--addr runs one module; it excludes --base and --count");
            return false;
        }
        o->count = 1;
    }
    o->any = p.isSet(QStringLiteral("any"));
    if (o->any && o->addr.isNull()) {
        *error = QStringLiteral("--any needs --addr: the address the module reports");
        return false;
    }
    if (quint64(o->base.toIPv4Address()) + quint64(o->count) - 1 >= 0xFFFFFFFFu) {
        *error = QStringLiteral("--base %1 leaves no room for %2 modules")
                     .arg(o->base.toString())
                     .arg(o->count);
        return false;
    }
    if (p.isSet(QStringLiteral("fw")))
        o->version = p.value(QStringLiteral("fw")).trimmed();
    if (o->version.isEmpty() || o->version.contains(QLatin1Char(','))) {
        *error = QStringLiteral("--fw must be a non-empty text without commas");
        return false;
    }

    o->serialPath = p.value(QStringLiteral("serial"));
    if (p.isSet(QStringLiteral("serial")) && o->serialPath.isEmpty()) {
        *error = QStringLiteral("--serial needs a tty path");
        return false;
    }
    if (!o->serialPath.isEmpty())
        o->count = 1;
    if (p.isSet(QStringLiteral("baud"))) {
        if (!toInt(p.value(QStringLiteral("baud")), 50, 4000000, QStringLiteral("--baud"), &n,
                   error))
            return false;
        o->baud = qint32(n);
    }
    o->serialCmdMode = p.isSet(QStringLiteral("serial-cmd-mode"));
    if (p.isSet(QStringLiteral("pause-ms"))) {
        if (!toInt(p.value(QStringLiteral("pause-ms")), 0, 60000, QStringLiteral("--pause-ms"), &n,
                   error))
            return false;
        o->pauseMs = int(n);
    }

    for (const char *flag : {"echo", "split", "error-all", "silent", "name-first", "bare-values"})
        if (p.isSet(QString::fromLatin1(flag)) &&
            !o->global.apply(QString::fromLatin1(flag), QString(), error))
            return false;
    for (const char *valued :
         {"silent-after", "delay", "answer-delay", "duplicate", "duplicate-delay", "lose", "stale"})
        if (p.isSet(QString::fromLatin1(valued)) &&
            !o->global.apply(QString::fromLatin1(valued), p.value(QString::fromLatin1(valued)),
                             error))
            return false;
    for (const QString &cmd : p.values(QStringLiteral("error")))
        if (!o->global.apply(QStringLiteral("error"), cmd, error))
            return false;
    for (const QString &list : p.values(QStringLiteral("wifi")))
        for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!applyOption(&o->global, item, error))
                return false;
    if (!readPerModule(p.values(QStringLiteral("module")), o->count, &o->perModule, error))
        return false;
    for (auto it = o->perModule.cbegin(); it != o->perModule.cend(); ++it) {
        o->behaviourOf(it.key(), error);
        if (!error->isEmpty())
            return false;
    }
    if (p.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        o->seed = p.value(QStringLiteral("seed")).trimmed().toULongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("--seed must be a whole number from 0 (got \"%1\")")
                         .arg(p.value(QStringLiteral("seed")));
            return false;
        }
    }
    o->dumpPath = p.value(QStringLiteral("dump"));
    if (p.isSet(QStringLiteral("dump")) && o->dumpPath.isEmpty()) {
        *error = QStringLiteral("--dump needs a file path");
        return false;
    }
    o->verbose = p.isSet(QStringLiteral("verbose"));
    o->ethUpgrade = p.isSet(QStringLiteral("eth-upgrade"));
    if (o->ethUpgrade && o->addr.isNull()) {
        *error = QStringLiteral("--eth-upgrade needs --addr: one module on its own address");
        return false;
    }
    if (p.isSet(QStringLiteral("mac"))) {
        o->mac = p.value(QStringLiteral("mac")).remove(QLatin1Char(':')).toUpper();
        if (QByteArray::fromHex(o->mac.toLatin1()).toHex().toUpper() != o->mac.toLatin1() ||
            o->mac.size() != 12) {
            *error = QStringLiteral("--mac must be 12 hexadecimal digits");
            return false;
        }
    }
    if (p.isSet(QStringLiteral("fw-tag"))) {
        o->fwTag = p.value(QStringLiteral("fw-tag")).toLatin1();
        if (o->fwTag.size() != 4) {
            *error = QStringLiteral("--fw-tag must be 4 characters");
            return false;
        }
    }
    for (const QString &value : p.values(QStringLiteral("upgrade")))
        o->upgradeOptions << value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    o->upgradeExpect = p.value(QStringLiteral("upgrade-expect"));
    return true;
}
