/*
 * Turns vanta-cli's argument list into a filled TCliOptions, or into a usage error whose text
 * names what was wrong. ParseCliOptions lets QCommandLineParser split options from positionals,
 * copies and range-checks the options over the defaults it is given, and then hands the
 * positionals to ParsePositionals, which picks the command and consumes its arguments. That order
 * matters, because how the positionals are read depends on options already stored, such as
 * bSerial, bNoEol and bOpenNetwork. The helpers share one convention: they return false with the
 * message in AsError, and the first failure ends the parse. Nothing is sent or opened here; bad
 * text is refused before a command runs.
 */
#include "tools/cli/CliOptions.h"

#include "base/uGlobals.h"
#include "base/uPublic.h"
#include "base/uWireText.h"
#include "store/uIniOpt.h"
#include "tools/cli/CliJobArgs.h"
#include "tools/cli/CliText.h"
#include "tools/cli/CliWatchArgs.h"
#include "transport/uCommCtrl.h"
#include "transport/uUnicastSweep.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>

namespace {

// A raw string, so \r, \n and \xHH reach the user as typed; a closing parenthesis directly
// followed by a double quote would end the text early. The ranges and defaults in it are written
// by hand, so a changed bound in a ReadInt call, or a new option, has to be entered here as well.
const char *const CUsage = R"(Usage: vanta-cli [options] COMMAND [arguments]

Commands:
  search                          list every module that answers the network search
  read TARGET                     read all parameters of one module (MAC or IP)
  set TARGET CMD=VALUES...        write parameters ("all": every module found)
  send TARGET TEXT                send raw text and print what comes back
  eth-upgrade TARGET FILE         Ethernet firmware upgrade ("all": every module at once)
  wifi-upgrade TARGET FILE        Wi-Fi modules fetch FILE from a download server of ours
                                  ("all": every module, each through its own server and port)
  wifi-join TARGET SSID KEY       station settings (AT+WMODE, AT+WSTA) and a restart
  wifi-join TARGET SSID --open    the same for an open network (no key)
  backup TARGET DIR               keep every settable command of each module in a new dated
                                  folder below DIR, one file per module named by its MAC (MAC
                                  and address when two modules report that MAC)
  diff TARGET FILE                show per module the commands of FILE whose values differ
  apply TARGET FILE               send the commands of FILE whose values differ
  apply TARGET --sheet SHEET.csv  each module its own row of SHEET (first column its MAC,
                                  the others commands); FILE may be left out
  retry REPORT                    run a job again on its modules that did not end ok/verified
  restore TARGET DIR              put each module's backup back, verified: DIR is the root
                                  given to backup/--backup (each module's newest backup there,
                                  the state before the latest change), one dated folder of it,
                                  or one module's file (TARGET then names that module)
  watch                           search on a schedule, keep an inventory and events, serve
                                  metrics, keep the modules' settings in git (see below)

TARGET is a MAC address (02A5C0000001 or 02:A5:C0:00:00:01), an IPv4 address, or "all"
(set, send, eth-upgrade and the Wi-Fi commands). With --serial there is one module and no search: leave TARGET out or
write "-". TEXT may hold \r, \n, \t, \\ and \xHH (that very byte); an AT command without a
line end gets CR LF (not with --no-eol); any other text such as +++ goes out as typed. Text the
module's line cannot carry as given (on the network: anything beyond ASCII) is refused.
VALUES, SSID and KEY take \\ (one backslash) and \xHH (that very byte) as well. Received text
is shown in the same form: a backslash as \\, a byte the line's encoding cannot read as \xHH.

Network options:
  --word WORD         search word (settings: [Search] Word)
  --port PORT         search and command port (settings: [Search] Port, 48899)
  --bind IP[,IP...]   search only from these local addresses (default: every local address)
  --wait MS           how long search and send listen for answers at most (default 1500;
                      after a unicast search: after its last datagram)
  --gap MS            search and send end MS after the last answer (default 150; a search
                      at least 200 ms after its last datagram) once what they look for
                      answered: the target, every module sent to, for search any module;
                      0 listens the whole --wait (modules that answer late)
  --range RANGE       search these addresses by unicast instead of the broadcast, to reach
                      modules behind routers: 10.20.0.0/16, 192.168.7.10-40, 172.16.5.9,
                      10.0.0.250-10.0.1.5 (repeatable; a /8 at most); progress on stderr
  --hosts FILE        search the entries of an address book file by unicast (repeatable;
                      lines "ADDRESSES[, NAME[, GROUP]]", # comments)
  --rate N            datagrams per second of the unicast search (default 2000, 1..50000)
Queue options:
  --interval MS       send interval of the queue (settings: 2000 network, 1200 serial)
  --resend N          resends of an unanswered command (settings: [AT] ATMaxReSendNum, 3)
Serial options:
  --serial PORT       one module on this serial port (e.g. /dev/ttyUSB0)
  --baud N            baud rate (default 115200)
  --parity NAME       None, Odd, Even, Mark or Space (default None)
  --data-bits NAME    _5, _6, _7 or _8 (default _8)
  --stop-bits NAME    _1, _1_5 or _2 (default _1)
  --flow NAME         NFC (none) or FC (RTS/CTS) (default NFC)
  --enter-config      enter configuration mode first (+++, a, +ok)
  --exit-config       leave configuration mode at the end (AT+ENTM)
Wi-Fi options:
  --apsta             wifi-join: access point plus station mode (default STA)
  --open              wifi-join: an open network (a KEY "none" is a key)
  --timeout S         wifi-upgrade: give up after S seconds without a word (default 60)
  --proof-wait S      wifi-upgrade, eth-upgrade: look S seconds for the restarted module
                      reporting a new version (default 60; 0: take its word for it)
  --expect-version V  wifi-upgrade, eth-upgrade: the version the upgraded module must report;
                      when it is the version it had (a re-flash), the module must also have
                      been gone (restarting) and come back with it
Fleet job options:
  --verify            apply: read every command back and compare
  --backup DIR        apply, restore: first back up, below DIR, what will be overwritten (only
                      modules that will be sent something; a restore's folder ends in
                      -before-restore and is never picked by a restore of DIR)
  --send-all          apply: send every command of FILE, not only those that differ
  --sheet FILE        apply: CSV "mac,CMD,CMD..." (header row, one row per module, cells as
                      AT+CMD= takes them; an empty cell leaves that command); modules of
                      TARGET without a row are skipped
  --sheet-out FILE    backup: also write every module's settable commands as such a sheet
  --assign-ip A/N     apply: consecutive static addresses (AT+WANN=STATIC,...) from A in the
                      subnet A/N, to the modules in MAC order
  --gateway G         apply --assign-ip: the gateway (default: the subnet's first host)
  --name TEMPLATE     apply: names (AT+MID) from TEMPLATE, {n} the number in MAC order (from
                      1), {mac} the module's MAC
  --restart           apply: restart (AT+Z) each module changed in a setting that takes effect
                      only after a restart, find it again by its MAC (at its new address) and
                      read every value back there (implies --verify; waits --proof-wait S)
  --allow-same        set, apply: send one name (MID) or static address (WANN=STATIC,...)
                      to several modules all the same (refused otherwise, also from a sheet)
  --report FILE       backup, diff, apply, retry, restore, wifi-upgrade, eth-upgrade: write
                      the report (JSON; CSV when FILE ends in .csv)
Watch options:
  --every TIME        one search round this often (default 30s; 1500ms, 30s, 5m, 1h, 1d)
  --state DIR         inventory, lock and history (default $XDG_STATE_HOME/vanta/watch)
  --listen ADDR:PORT  metrics on http://ADDR:PORT/metrics and /healthz (default
                      127.0.0.1:9850; "off": none)
  --forget-after TIME a gone module leaves the metrics after this (default 1d)
  --capture-every TIME read every settable command of each module, one module at a time,
                      into a git repository, one file per module (default: no capture)
  --history DIR       that repository (default: history in the state folder)
  --adopt-history     keep the files in a repository the watcher did not create
  --desired FILE      a settings file the modules should hold, or a sheet (.csv) with a row
                      per module: drift per module and command
Other options:
  --db PATH           command database (default: data.db beside vanta-cli)
  --json              machine-readable output (one JSON document)
  --no-eol            send: never append CR LF
  --no-mac-check      eth-upgrade: accept a module's request by its firmware tag alone
  --verbose           mirror the communication log to stderr
  -h, --help          this text
  --version           the program's version

Exit status: 0 everything succeeded; 1 a module failed, timed out, did not answer, no
module matched, or the output could not be written; 2 the command line is wrong (also a MAC
that two modules report); 130, 143, 129 ended by SIGINT, SIGTERM, SIGHUP (wifi-upgrade).
)";

// Both ends are allowed values: {1, 65535} accepts 1 and 65535 and refuses 0 and 65536.
struct TIntRange
{
    qint64 Lo;
    qint64 Hi;
};

// AValue comes in holding the default and is overwritten only by a valid number, so an option that
// is not given counts as success and keeps that default. The default itself is not checked against
// ARange; the caller has to bring values from the settings into range.
bool ReadInt(const QCommandLineParser &AParser, const char *AsName, TIntRange ARange,
             qint64 &AValue, QString &AsError)
{
    const QString name = QString::fromLatin1(AsName);
    if (!AParser.isSet(name))
        return true;
    bool ok = false;
    // The number is read in base 10 and has to be the whole text, so "0x10", "5s" and an empty
    // value are refused. When an option is repeated, value() returns the last one given.
    const qint64 v = AParser.value(name).toLongLong(&ok);
    if (!ok || v < ARange.Lo || v > ARange.Hi) {
        // The user's text is filled in last on purpose. Each arg() call replaces the lowest
        // numbered marker still present, so a typed "%3" inserted earlier would itself be replaced
        // by a later call.
        AsError = QStringLiteral("--%1 must be a whole number from %2 to %3 (got \"%4\")")
                      .arg(name)
                      .arg(ARange.Lo)
                      .arg(ARange.Hi)
                      .arg(AParser.value(name));
        return false;
    }
    AValue = v;
    return true;
}

// Accepts the tool bar's names and the plain numbers ("_8" and "8", "_1_5" and "1.5").
bool ReadSerialEnums(const QCommandLineParser &AParser, TrOpenCom &ACom, QString &AsError)
{
    // Looks one option up by name through AConvert, whose negative result means an unknown name.
    // AOut is written only on success, so an option left out keeps the value ACom already had.
    const auto named = [&](const char *AsOpt, auto AConvert, int &AOut) {
        const QString opt = QString::fromLatin1(AsOpt);
        if (!AParser.isSet(opt))
            return true;
        QString v = AParser.value(opt);
        int n = AConvert(v);
        // Second try for the plain spelling: "8" becomes "_8", and "1.5" becomes "1_5" and then
        // "_1_5". A text that already starts with an underscore is not tried again. The
        // replacement works on a copy because v is still needed unchanged for the error message.
        if (n < 0 && !v.startsWith(QLatin1Char('_')))
            n = AConvert(QLatin1Char('_') + QString(v).replace(QLatin1Char('.'), QLatin1Char('_')));
        if (n < 0) {
            AsError = QStringLiteral("--%1: unknown value \"%2\"").arg(opt, v);
            return false;
        }
        AOut = n;
        return true;
    };
    // The three conversions run left to right and stop at the first failure, so AsError holds the
    // message for the first wrong option.
    if (!named("parity", StrToParity, ACom.Parity) ||
        !named("data-bits", StrToByteSize, ACom.ByteSize) ||
        !named("stop-bits", StrToStopBits, ACom.StopBits))
        return false;
    if (AParser.isSet(QStringLiteral("flow"))) {
        const QString v = AParser.value(QStringLiteral("flow"));
        // The name is compared here, case-sensitively, so StrToFcType is called with nothing but
        // one of these three names. Unlike the options above, there is no second spelling to try.
        if (v != QLatin1String("NFC") && v != QLatin1String("FC") && v != QLatin1String("FCR")) {
            AsError = QStringLiteral("--flow: unknown value \"%1\" (NFC or FC)").arg(v);
            return false;
        }
        ACom.FcType = StrToFcType(v);
    }
    return true;
}

bool IsTargetText(const QString &AsTarget)
{
    // Both helpers answer with an empty string when the text is not theirs, so one non-empty
    // answer is enough. This is a test only: the normalized form is dropped and the caller keeps
    // the target as it was typed.
    return !NormalizeMac(AsTarget).isEmpty() || !PlainIPv4(AsTarget).isEmpty();
}

// Why a text that is no target was refused; an address in another form is named as such.
QString TargetError(const QString &AsTarget, bool AbAllowAll)
{
    if (IsIPv4Str(AsTarget.trimmed()) || AsTarget.trimmed() != AsTarget)
        return QStringLiteral("\"%1\" is no plain dotted IPv4 address (write it without "
                              "blanks and leading zeros)")
            .arg(AsTarget);
    // "all" is offered in the message only for commands that accept it, so the user of a
    // single-module command is not sent to a second error.
    return (AbAllowAll ? QStringLiteral("\"%1\" is no MAC address, IPv4 address or \"all\"")
                       : QStringLiteral("\"%1\" is neither a MAC address nor an IPv4 address"))
        .arg(AsTarget);
}

// Characters the module's line would change are refused before anything goes out, and so is a
// backslash that is no escape: a typo never reaches a module.
bool CheckSendable(const QString &AsWhat, const QString &AsText, bool AbSerial, QString &AsError)
{
    // Escapes are checked before characters, so a text with both problems is reported for its
    // escape. The text itself is not changed or decoded here.
    const QString escape = BadWireEscape(AsText);
    if (!escape.isEmpty()) {
        AsError = QStringLiteral("%1: %2").arg(AsWhat, escape);
        return false;
    }
    // The permitted characters depend on the line: a serial line is judged by the system encoding,
    // the network by ASCII. An accented letter is therefore refused for a network module but may
    // pass with --serial, if the system encoding has it.
    const QString bad = UnsendableChars(AsText, AbSerial ? TWireCodec::System : TWireCodec::Ascii);
    if (bad.isEmpty())
        return true;
    // The two-argument form of arg() fills both markers in one pass. AsWhat may contain the user's
    // own text, and a "%2" inside it stays as typed instead of being replaced by the list of bad
    // characters.
    AsError = QStringLiteral("%1 holds characters the module's line cannot carry as given: %2")
                  .arg(AsWhat, bad);
    return false;
}

bool CheckAssignment(const QString &AsText, bool AbSerial, QString &AsError)
{
    // The name ends at the first "=", so the values may hold further equal signs.
    // DotMatchesEverythingOption lets the group capture line ends too: for "MID=a" plus a newline
    // it captures both characters, and the loop below refuses them. Without it, "$" would match
    // before that final newline and the newline would escape the check.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_]+=(.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const auto m = form.match(AsText);
    if (!m.hasMatch()) {
        AsError = QStringLiteral("\"%1\" is not CMD=VALUES").arg(AsText);
        return false;
    }
    // A line end inside the values would put a second command on the wire.
    for (const QChar c : m.captured(1)) {
        // Refuses code units 0 to 31 and 127, so a tab is refused along with CR and LF. The
        // message shows the text through EscapeForLine because the raw control character would
        // disturb the terminal or be invisible.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            AsError = QStringLiteral("\"%1\": values must not hold control characters")
                          .arg(EscapeForLine(AsText));
            return false;
        }
    }
    return CheckSendable(QStringLiteral("\"%1\"").arg(AsText), AsText, AbSerial, AsError);
}

// AArgs is a private copy used as a queue: each branch removes the arguments it understands, and
// whatever remains at the end is an error. A new command must therefore remove all it uses.
// AOptions must already hold the parsed options, and on failure it may be left partly filled.
bool ParsePositionals(QStringList AArgs, TCliOptions &AOptions, QString &AsError)
{
    if (AArgs.isEmpty()) {
        AsError = QStringLiteral("no command given (search, read, set, send, wifi-upgrade or "
                                 "wifi-join)");
        return false;
    }
    const QString cmd = AArgs.takeFirst();
    const bool serial = AOptions.bSerial;
    // Over a serial line the target is implicit; "-" stands for it.
    const auto takeTarget = [&](bool AbAllowAll) {
        if (serial) {
            if (!AArgs.isEmpty() && AArgs.first() == QLatin1String("-"))
                AArgs.removeFirst();
            AOptions.sTarget = QStringLiteral("-");
            return true;
        }
        if (AArgs.isEmpty()) {
            AsError = QStringLiteral("%1 needs a TARGET (MAC or IP%2)")
                          .arg(cmd, AbAllowAll ? QStringLiteral(" or all") : QString());
            return false;
        }
        const QString t = AArgs.takeFirst();
        // The word "all" is compared exactly, and only for commands that pass true; for read it
        // falls through to IsTargetText and is refused there.
        if ((AbAllowAll && t == QLatin1String("all")) || IsTargetText(t)) {
            AOptions.sTarget = t;
            return true;
        }
        AsError = TargetError(t, AbAllowAll);
        return false;
    };

    if (cmd == QLatin1String("search")) {
        AOptions.Command = TCliCommand::Search;
        if (serial) {
            AsError = QStringLiteral("search works on the network only, not with --serial");
            return false;
        }
    } else if (cmd == QLatin1String("read")) {
        AOptions.Command = TCliCommand::Read;
        if (!takeTarget(false))
            return false;
    } else if (cmd == QLatin1String("set")) {
        AOptions.Command = TCliCommand::Set;
        if (!takeTarget(true))
            return false;
        if (AArgs.isEmpty()) {
            AsError = QStringLiteral("set needs at least one CMD=VALUES");
            return false;
        }
        // All assignments are checked before they are stored, so one wrong entry refuses the whole
        // command instead of letting the ones before it go out.
        for (const QString &a : AArgs)
            if (!CheckAssignment(a, serial, AsError))
                return false;
        AOptions.Assignments = AArgs;
        // The arguments were copied, not removed, so the list has to be emptied here; otherwise
        // the check at the end would report the first assignment as unexpected.
        AArgs.clear();
    } else if (cmd == QLatin1String("send")) {
        AOptions.Command = TCliCommand::Send;
        if (!takeTarget(true))
            return false;
        // TEXT has to arrive as one argument. Words the shell has split are refused rather than
        // joined, because the blanks between them can no longer be known.
        if (AArgs.size() != 1 || AArgs.first().isEmpty()) {
            AsError = QStringLiteral("send needs exactly one non-empty TEXT (quote it)");
            return false;
        }
        QByteArray bytes;
        // Unlike set and wifi-join, which keep their text, send stores the decoded bytes, so
        // escapes are resolved here with the encoding of the line in use. A failure leaves its
        // message in AsError.
        if (!DecodeCliEscapes(AArgs.takeFirst(), serial ? TWireCodec::System : TWireCodec::Ascii,
                              bytes, AsError))
            return false;
        // The line end is decided on the decoded bytes, so one written as an escape, such as \r\n
        // at the end of TEXT, is already a real line end when WithAtLineEnd sees it. With --no-eol
        // the bytes stay exactly as decoded.
        AOptions.SendBytes = AOptions.bNoEol ? bytes : WithAtLineEnd(bytes);
    } else if (cmd == QLatin1String("eth-upgrade")) {
        AOptions.Command = TCliCommand::EthUpgrade;
        if (serial) {
            AsError = QStringLiteral("eth-upgrade works on the network only, not with --serial");
            return false;
        }
        if (!takeTarget(true))
            return false;
        // An empty FILE, for instance from an unset shell variable in quotes, is treated like a
        // missing one.
        if (AArgs.isEmpty() || AArgs.first().isEmpty()) {
            AsError = QStringLiteral("eth-upgrade needs a FILE");
            return false;
        }
        AOptions.sFile = AArgs.takeFirst();
    } else if (cmd == QLatin1String("wifi-upgrade")) {
        AOptions.Command = TCliCommand::WifiUpgrade;
        if (serial) {
            AsError = QStringLiteral("wifi-upgrade works on the network only, not with --serial");
            return false;
        }
        if (!takeTarget(true))
            return false;
        if (AArgs.isEmpty() || AArgs.first().isEmpty()) {
            AsError = QStringLiteral("wifi-upgrade needs a FILE");
            return false;
        }
        AOptions.sFile = AArgs.takeFirst();
    } else if (cmd == QLatin1String("wifi-join")) {
        AOptions.Command = TCliCommand::WifiJoin;
        if (!takeTarget(true))
            return false;
        if (AArgs.isEmpty() || AArgs.first().isEmpty()) {
            AsError = QStringLiteral("wifi-join needs an SSID");
            return false;
        }
        AOptions.sSsid = AArgs.takeFirst();
        // The leftover check at the end would refuse this argument too, but only as unexpected;
        // here the user learns that --open and KEY exclude each other.
        if (AOptions.bOpenNetwork && !AArgs.isEmpty()) {
            AsError = QStringLiteral("wifi-join --open takes no KEY");
            return false;
        }
        if (!AOptions.bOpenNetwork) {
            // An empty KEY is refused instead of being taken as an open network, so a module is
            // not set up without a key by accident; that has to be asked for with --open.
            if (AArgs.isEmpty() || AArgs.first().isEmpty()) {
                AsError = QStringLiteral("wifi-join needs a KEY, or --open for an open network");
                return false;
            }
            AOptions.sKey = AArgs.takeFirst();
        }
        // A line end inside would put a second command on the wire.
        for (const QString &field : {AOptions.sSsid, AOptions.sKey})
            for (const QChar c : field)
                if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                    AsError = QStringLiteral("SSID and KEY must not hold control characters");
                    return false;
                }
        // The control character loop comes first, so such a character gets its plain message;
        // these calls then apply the same escape and encoding rules as for set.
        if (!CheckSendable(QStringLiteral("the SSID"), AOptions.sSsid, serial, AsError) ||
            !CheckSendable(QStringLiteral("the KEY"), AOptions.sKey, serial, AsError))
            return false;
    } else if (cmd == QLatin1String("watch")) {
        AOptions.Command = TCliCommand::Watch;
        if (serial) {
            AsError = QStringLiteral("watch works on the network only, not with --serial");
            return false;
        }
    } else if (IsJobCommandWord(cmd)) {
        // takeTarget changes this function's own AArgs, so a target it removes for the job parser
        // is also gone for the leftover check below. Job commands thereby follow the same serial
        // and "all" rules as the others.
        if (!ParseJobArgs(cmd, AArgs, AOptions, takeTarget, AsError))
            return false;
    } else {
        AsError =
            QStringLiteral("unknown command \"%1\" (search, read, set, send, eth-upgrade, "
                           "wifi-upgrade, wifi-join, backup, diff, apply, retry, restore or watch)")
                .arg(cmd);
        return false;
    }
    if (!AArgs.isEmpty()) {
        AsError = QStringLiteral("unexpected argument \"%1\"").arg(AArgs.first());
        return false;
    }
    return true;
}

} // namespace

QString CliUsageText()
{
    return QString::fromUtf8(CUsage);
}

// AArgs must start with the program name, because QCommandLineParser skips the first entry.
// AOptions should come in freshly constructed: its values serve as defaults, and ranges, host
// files and bind addresses are appended, so a second call on the same object would report its own
// --bind addresses as repeated. After a usage error AOptions may be partly filled and should not
// be used.
TCliParseResult ParseCliOptions(const QStringList &AArgs, const TCliDefaults &ADefaults,
                                TCliOptions &AOptions)
{
    TCliParseResult result;
    // Captures result by reference and returns a copy of it, so a failing check can end the parse
    // in one statement.
    const auto usage = [&result](const QString &AsError) {
        result.Kind = TCliParseResult::prUsage;
        result.sError = AsError;
        return result;
    };

    QCommandLineParser p;
    // Makes "-json" mean the same as "--json"; in Qt's default mode it would be read as the
    // separate short options j, s, o and n.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The value name is what makes the parser expect a value after the option. The description
    // stays empty because the help text comes from CUsage, not from the parser.
    const auto valueOpt = [&p](const char *AsName, const char *AsValue) {
        p.addOption(QCommandLineOption(QString::fromLatin1(AsName), QString(),
                                       QString::fromLatin1(AsValue)));
    };
    const auto flagOpt = [&p](const QStringList &ANames) {
        p.addOption(QCommandLineOption(ANames));
    };
    // Each option read below must be registered before parse(); an unregistered one makes parse()
    // fail as unknown when the user types it. Options that take a value belong in this list,
    // switches in the calls after it.
    for (const char *v :
         {"word",      "port",      "bind",       "wait",      "interval", "resend", "serial",
          "baud",      "parity",    "data-bits",  "stop-bits", "flow",     "db",     "timeout",
          "backup",    "report",    "proof-wait", "range",     "hosts",    "rate",   "sheet",
          "sheet-out", "assign-ip", "gateway",    "name",      "expect-version",
          "gap"})
        valueOpt(v, "VALUE");
    flagOpt({QStringLiteral("json")});
    flagOpt({QStringLiteral("verbose")});
    flagOpt({QStringLiteral("no-eol")});
    flagOpt({QStringLiteral("no-mac-check")});
    flagOpt({QStringLiteral("enter-config")});
    flagOpt({QStringLiteral("exit-config")});
    flagOpt({QStringLiteral("apsta")});
    flagOpt({QStringLiteral("open")});
    flagOpt({QStringLiteral("verify")});
    flagOpt({QStringLiteral("send-all")});
    flagOpt({QStringLiteral("allow-same")});
    flagOpt({QStringLiteral("restart")});
    AddWatchOptions(p);
    flagOpt({QStringLiteral("h"), QStringLiteral("help")});
    flagOpt({QStringLiteral("version")});
    // parse() only reports failure, while process() would print a message and end the program
    // itself; this way the caller decides about output and exit status.
    if (!p.parse(AArgs))
        return usage(p.errorText());
    // Comes before the checks of values, so "--help" works even beside a wrong "--port x".
    // AOptions has not been touched at this point.
    if (p.isSet(QStringLiteral("help")) || p.isSet(QStringLiteral("version"))) {
        result.Kind = TCliParseResult::prExit;
        return result;
    }

    TCliOptions &o = AOptions;
    o.bJson = p.isSet(QStringLiteral("json"));
    o.bVerbose = p.isSet(QStringLiteral("verbose"));
    o.bNoEol = p.isSet(QStringLiteral("no-eol"));
    o.bNoMacCheck = p.isSet(QStringLiteral("no-mac-check"));
    // Must be set before the numbers and positionals are read: it selects the default send
    // interval, the encoding for text and whether a target is expected.
    o.bSerial = p.isSet(QStringLiteral("serial"));
    o.bEnterConfig = p.isSet(QStringLiteral("enter-config"));
    o.bExitConfig = p.isSet(QStringLiteral("exit-config"));
    o.bApSta = p.isSet(QStringLiteral("apsta"));
    o.bOpenNetwork = p.isSet(QStringLiteral("open"));
    // value() returns an empty string for an option that was not given, so for the text options
    // copied this way without a check of their own, "not given" and "given empty" look the same
    // afterwards.
    o.sDbFile = p.value(QStringLiteral("db"));
    o.bVerify = p.isSet(QStringLiteral("verify"));
    o.bSendAll = p.isSet(QStringLiteral("send-all"));
    o.bAllowSame = p.isSet(QStringLiteral("allow-same"));
    o.sBackupDir = p.value(QStringLiteral("backup"));
    o.sReportFile = p.value(QStringLiteral("report"));
    o.sExpectVersion = p.value(QStringLiteral("expect-version")).trimmed();
    // An empty sExpectVersion is also what a missing option leaves behind, so a blank value would
    // quietly drop the version check the user asked for.
    if (p.isSet(QStringLiteral("expect-version")) && o.sExpectVersion.isEmpty())
        return usage(QStringLiteral("--expect-version needs a version"));
    o.sSheetFile = p.value(QStringLiteral("sheet"));
    o.sSheetOut = p.value(QStringLiteral("sheet-out"));
    o.sAssignIp = p.value(QStringLiteral("assign-ip"));
    o.sGateway = p.value(QStringLiteral("gateway"));
    o.sNameTemplate = p.value(QStringLiteral("name"));
    o.bRestart = p.isSet(QStringLiteral("restart"));
    o.sSearchWord =
        p.isSet(QStringLiteral("word")) ? p.value(QStringLiteral("word")) : ADefaults.sSearchWord;
    // Also catches an empty word from the settings, not just one typed on the command line.
    if (o.sSearchWord.isEmpty())
        return usage(QStringLiteral("--word must not be empty"));

    QString error;
    // These locals are 64 bits wide so that an oversized number reaches the range check as typed
    // instead of being cut to fit. They start with the defaults, which ReadInt leaves alone when
    // the option is missing.
    qint64 port = ADefaults.iSearchPort;
    qint64 wait = o.iWaitMs;
    qint64 gap = o.iGapMs;
    qint64 interval = o.bSerial ? ADefaults.iUartIntervalMs : ADefaults.iUdpIntervalMs;
    qint64 resend = ADefaults.iReSendNum;
    qint64 baud = o.Serial.BaudRate;
    qint64 rate = o.iRate;
    if (!ReadInt(p, "rate", {TUnicastSweep::CMinRate, TUnicastSweep::CMaxRate}, rate, error))
        return usage(error);
    o.iRate = static_cast<int>(rate);
    // values() returns each occurrence of a repeated option, where value() would give just the
    // last. Add's message does not come with the option's name, so it is put in front here.
    for (const QString &range : p.values(QStringLiteral("range")))
        if (!o.Ranges.Add(range, error))
            return usage(QStringLiteral("--range: ") + error);
    for (const QString &file : p.values(QStringLiteral("hosts"))) {
        if (file.isEmpty())
            return usage(QStringLiteral("--hosts needs a FILE"));
        o.HostsFiles << file;
    }
    // Asked after both loops, once the ranges and host files from the command line have been
    // stored.
    if (o.bSerial && o.Sweeps())
        return usage(QStringLiteral("--range and --hosts search the network, not with --serial"));
    // The checks stop at the first bad number, so error names the first wrong option in this
    // order, not in the order typed.
    if (!ReadInt(p, "port", {1, 65535}, port, error) ||
        !ReadInt(p, "wait", {0, 600000}, wait, error) ||
        !ReadInt(p, "gap", {0, 600000}, gap, error) ||
        !ReadInt(p, "interval", {CMinSendIntervalMs, CMaxSendIntervalMs}, interval, error) ||
        !ReadInt(p, "resend", {0, 100}, resend, error) ||
        !ReadInt(p, "baud", {50, 4000000}, baud, error))
        return usage(error);
    qint64 timeout = o.iTimeoutS;
    if (!ReadInt(p, "timeout", {1, 86400}, timeout, error))
        return usage(error);
    o.iTimeoutS = static_cast<int>(timeout);
    qint64 proofWait = o.iProofWaitS;
    if (!ReadInt(p, "proof-wait", {0, 3600}, proofWait, error))
        return usage(error);
    o.iProofWaitS = static_cast<int>(proofWait);
    // Settings files may hold anything; the queue needs sane numbers.
    if (port < 1 || port > 65535)
        port = CDefSearchPort;
    o.iSearchPort = static_cast<quint16>(port);
    o.iWaitMs = static_cast<int>(wait);
    o.iGapMs = static_cast<int>(gap);
    // Interval and resends are pulled to the nearest limit, where the port falls back to its
    // default: a setting of 250 resends becomes 100, and -1 becomes 0.
    o.iIntervalMs = ClampSendIntervalMs(interval);
    o.iReSendNum = static_cast<int>(std::clamp<qint64>(resend, 0, 100));

    for (const QString &list : p.values(QStringLiteral("bind"))) {
        for (QString ip : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            ip = ip.trimmed(); // "A, B" is a list, as typed in a shell
            if (PlainIPv4(ip).isEmpty())
                return usage(
                    QStringLiteral("--bind: \"%1\" is no plain dotted IPv4 address").arg(ip));
            // Compares with the addresses of earlier --bind options as well as those of this list,
            // so no address is stored twice.
            if (o.BindAddresses.contains(ip))
                return usage(QStringLiteral("--bind: the address %1 is repeated").arg(ip));
            o.BindAddresses << ip;
        }
    }

    if (o.bSerial) {
        o.Serial.sComName = p.value(QStringLiteral("serial"));
        if (o.Serial.sComName.isEmpty())
            return usage(QStringLiteral("--serial needs a port name"));
        // The cast cannot lose anything: a typed rate was limited to 50 to 4000000 above, and the
        // default came from this same field.
        o.Serial.BaudRate = static_cast<quint32>(baud);
        if (!ReadSerialEnums(p, o.Serial, error))
            return usage(error);
    } else {
        // Serial settings without --serial are refused rather than ignored; otherwise a forgotten
        // --serial would send the command to the network.
        for (const char *opt :
             {"baud", "parity", "data-bits", "stop-bits", "flow", "enter-config", "exit-config"})
            if (p.isSet(QString::fromLatin1(opt)))
                return usage(QStringLiteral("--%1 needs --serial").arg(QString::fromLatin1(opt)));
    }

    // ParsePositionals goes first because it sets the command and target, so the two checks after
    // it can judge the options against them. Evaluation stops at the first failure, which leaves
    // that step's message in error.
    if (!ParsePositionals(p.positionalArguments(), o, error) || !CheckJobOptions(o, error) ||
        !ReadWatchOptions(p, o, error))
        return usage(error);
    return result;
}
