/*
 * Turns request text into the simulated module's answers and keeps the state those answers draw
 * on. A request is split into lines, each line is parsed into a key and an optional value, and the
 * key passes through configured failures, the Wi-Fi part, the built-in handlers and finally the
 * stored commands. A null answer means that the reply comes later by another route, while an error
 * is an ordinary answer text. Identity, echo state and saved values are shared between these
 * steps, so a save shows in later queries, and a new name also in the search answer.
 */
#include "SimModule.h"

#include "SimText.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

const QString kOk = QStringLiteral("+OK");
const QString kEnd = QStringLiteral("\r\n\r\n");

// Some modules answer values bare: a blank inside stays, a comma inside cannot be told apart.
QString okValues(const QStringList &values, bool bare)
{
    return kOk + QLatin1Char('=') +
           (bare ? values.join(QLatin1Char(',')) : SimText::joinValues(values));
}

} // namespace

QString simError(SimError code)
{
    return QStringLiteral("+ERR=%1").arg(static_cast<int>(code));
}

SimIdentity SimIdentity::make(int number, const QString &ip, const QString &version)
{
    SimIdentity id;
    id.number = number;
    id.ip = ip;
    // 02: a locally administered address, so it never collides with real hardware.
    id.mac = QStringLiteral("02A5C0%1").arg(number, 6, 16, QLatin1Char('0')).toUpper();
    // The width is only a minimum: 12 gives Vanta-Sim-0012, while 65000 keeps all five digits.
    id.name = QStringLiteral("Vanta-Sim-%1").arg(number, 4, 10, QLatin1Char('0'));
    id.version = version;
    return id;
}

SimModule::SimModule(SimIdentity identity, std::shared_ptr<const SimCommandSet> commands,
                     SimBehaviour behaviour)
    : FIdentity(identity), FFactoryIdentity(std::move(identity)), FCommands(std::move(commands)),
      FBehaviour(std::move(behaviour)), FbEcho(FBehaviour.echo),
      FWifi(std::make_unique<SimWifi>(FBehaviour.wifi))
{
    // FIdentity already holds its address here, so this first call keeps it and puts it into the
    // WANN values.
    restoreDefaults();
    // The callback holds this, so the module must stay at the same place in memory once
    // constructed.
    FWifi->setOnRestarted([this] { restarted(); });
}

void SimModule::restarted()
{
    // Without a WANN entry this list is empty, and the size check below ends the call before any
    // index is used.
    const QStringList wan = FValues.value(QStringLiteral("WANN"));
    if (wan.size() < 2 || wan.at(0).compare(QLatin1String("STATIC"), Qt::CaseInsensitive) != 0)
        return;
    const QString ip = wan.at(1).trimmed();
    // Text that does not parse as an address has no IPv4 protocol, so a bad saved value leaves the
    // module where it is.
    if (ip == FIdentity.ip || QHostAddress(ip).protocol() != QAbstractSocket::IPv4Protocol)
        return;
    // Without a callback the new address is simply adopted. With one, a false result keeps the old
    // address in FIdentity, although WANN still holds the requested one.
    if (!FOnAddressChange || FOnAddressChange(ip))
        FIdentity.ip = ip;
}

void SimModule::restoreDefaults()
{
    // Saved values and a changed name are lost, but FInstalledVersion, FWrites and FiAnswered are
    // left alone, so an upgrade outlives a reset.
    FValues.clear();
    // The address it runs at stays until the next restart, as on a module.
    const QString ip = FIdentity.ip.isEmpty() ? FFactoryIdentity.ip : FIdentity.ip;
    FIdentity = FFactoryIdentity;
    FIdentity.ip = ip;
    FbEcho = FBehaviour.echo;
    // The WAN settings carry the module's own address, so a read shows where it really is.
    if (const SimCommand *wan = FCommands->find(QStringLiteral("WANN"));
        wan && wan->defaults.size() >= 2) {
        QStringList values = wan->defaults;
        values[1] = FIdentity.ip;
        FValues.insert(QStringLiteral("WANN"), values);
    }
}

bool SimModule::isSearchWord(const QByteArray &datagram, const QString &word)
{
    return SimText::fromWire(datagram).trimmed().compare(word.trimmed(), Qt::CaseInsensitive) == 0;
}

bool SimModule::isCommand(const QByteArray &text)
{
    // The size is tested first to keep both indexes in range. Only the prefix counts: "ATX" passes
    // here and gets +ERR=-3 from answerLine, while a text starting with "+OK" is turned away.
    return text.size() >= 2 && (text[0] == 'A' || text[0] == 'a') &&
           (text[1] == 'T' || text[1] == 't');
}

QByteArray SimModule::searchAnswer() const
{
    // A restarting module answers no search either.
    if (FWifi->restarting())
        return QByteArray();
    const QString name = SimText::quoteValue(FIdentity.name);
    // A configured saidIp changes the search answer only; FIdentity.ip and the WANN values keep
    // the real address.
    const QString ip = FBehaviour.saidIp.isEmpty() ? FIdentity.ip : FBehaviour.saidIp;
    const QStringList fields = FBehaviour.nameFirst
                                   ? QStringList{ip, name, FIdentity.mac, version()}
                                   : QStringList{ip, FIdentity.mac, name, version()};
    return SimText::toWire(fields.join(QLatin1Char(',')));
}

std::optional<SimReply> SimModule::handleRequest(const QByteArray &request)
{
    if (!isCommand(request))
        return std::nullopt;
    // A negative limit turns this off and 0 silences the module from the start; with 2, the third
    // request gets nothing. Leaving before the lines are run means that a silenced save is neither
    // stored nor recorded.
    if (FBehaviour.silentAfter >= 0 && FiAnswered >= FBehaviour.silentAfter)
        return std::nullopt;
    if (FWifi->restarting())
        return std::nullopt;
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    const bool echo = FbEcho; // as it was when the command arrived, even for AT+E itself
    QString answer;
    for (const QString &line : SimText::fromWire(request).split(lineEnds, Qt::SkipEmptyParts)) {
        // Lines run in order, so a query sees what an earlier line of the same request saved. Each
        // answer gets its own blank-line ending.
        const QString lineAnswer = answerLine(line);
        if (!lineAnswer.isNull()) // a null answer comes later
            answer += lineAnswer + kEnd;
    }
    if (answer.isEmpty())
        return std::nullopt;
    // Counts requests that got a reply here, not lines; one whose answers all come later is not
    // counted.
    ++FiAnswered;
    const QByteArray body = SimText::toWire(answer);
    SimReply reply;
    if (echo) {
        reply.bytes = request + body;
        reply.splitAt = request.size();
    } else {
        reply.bytes = body;
        // For "+OK" with its ending, 7 bytes, the cut falls after byte 3.
        reply.splitAt = body.size() / 2;
    }
    return reply;
}

QString SimModule::answerLine(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral("^AT(?:\\+([A-Za-z0-9_]+)(?:(\\?)|=(.*))?)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // "AT+UART" and "AT+UART?" are both queries. Trimming also removes blanks at the end of a
    // saved value.
    const auto match = form.match(line.trimmed());
    if (!match.hasMatch())
        return simError(SimError::Malformed);
    if (match.capturedLength(1) == 0)
        return kOk; // a bare "AT" checks the line
    AtRequest req;
    req.key = match.captured(1).toUpper();
    // The position tells an empty save from a query: "AT+UART=" captures an empty text at a valid
    // position, whereas "AT+UART" has no third capture and gives -1.
    req.isSave = match.capturedStart(3) >= 0;
    req.values = match.captured(3);
    const QString answer = answerRequest(req);
    // Refused and forgotten saves are recorded as well, so the list shows what was received rather
    // than what was kept. Malformed lines have returned before this point.
    if (req.isSave)
        FWrites.append(SimWrite{req.key, req.values, answer.isNull() ? QString() : answer});
    return answer;
}

QString SimModule::answerRequest(const AtRequest &req)
{
    // Configured failures come first so that they also override Wi-Fi commands and built-in facts.
    // A refusal hits saves only, and a query of the same word carries on.
    if (FBehaviour.errorAll || FBehaviour.errorCmds.contains(req.key) ||
        (req.isSave && FBehaviour.refusals.contains(req.key)))
        return simError(SimError::Refused);
    if (const auto wifi = FWifi->answer(req.key, req.isSave, req.values))
        return *wifi;
    // Built-ins are looked up before the command set, so a stored command named VER or MAC cannot
    // hide the module's own fact.
    const auto special = specialHandlers().constFind(req.key);
    if (special != specialHandlers().constEnd())
        return (this->*special.value())(req);
    return handleStored(req);
}

bool SimModule::isAction(const QString &key)
{
    static const QStringList actions = {
        QStringLiteral("Z"),     QStringLiteral("ENTM"),    QStringLiteral("RELD"),
        QStringLiteral("WSCAN"), QStringLiteral("HTTPUPG"),
    };
    // The comparison is case-sensitive; callers pass the key in upper case.
    return actions.contains(key);
}

QStringList SimModule::heldWords() const
{
    QStringList words;
    for (const SimCommand &cmd : FCommands->commands) {
        const QString word = cmd.word.toUpper();
        // The check against words keeps a command word that occurs twice from being listed twice.
        if (!isAction(word) && !words.contains(word))
            words << word;
    }
    for (const char *fact : {"MID", "MAC", "VER", "E"})
        if (!words.contains(QLatin1String(fact)))
            words << QString::fromLatin1(fact);
    return words;
}

QString SimModule::heldAnswer(const QString &word)
{
    const QString key = word.toUpper();
    if (isAction(key))
        return QString();
    // A query of anything but an action only reads, so the real path gives the real answer.
    return answerLine(QStringLiteral("AT+") + key);
}

const QHash<QString, SimModule::Handler> &SimModule::specialHandlers()
{
    // Commands whose answer is a fact of the module or an action rather than stored values.
    static const QHash<QString, Handler> table = {
        {QStringLiteral("E"), &SimModule::handleEcho},
        {QStringLiteral("VER"), &SimModule::handleVersion},
        {QStringLiteral("MAC"), &SimModule::handleMac},
        {QStringLiteral("MID"), &SimModule::handleName},
        {QStringLiteral("ENTM"), &SimModule::handleAction},
        {QStringLiteral("Z"), &SimModule::handleAction},
        {QStringLiteral("RELD"), &SimModule::handleRestoreDefaults},
    };
    return table;
}

QString SimModule::handleStored(const AtRequest &req)
{
    const SimCommand *cmd = FCommands->find(req.key);
    if (!cmd)
        return simError(SimError::Unknown);
    if (!req.isSave) {
        const auto it = FValues.constFind(req.key);
        return okValues(it != FValues.constEnd() ? it.value() : cmd->defaults,
                        FBehaviour.bareValues);
    }
    const QStringList values = SimText::splitValues(req.values);
    // The count must match exactly: three values for a command with five parameters give +ERR=-4,
    // and the old values stay.
    if (values.size() != cmd->paramNames.size())
        return simError(SimError::ParamCount);
    // A forgotten save passes the same checks and still gets +OK; only the next query reveals that
    // nothing changed.
    if (!FBehaviour.forgets.contains(req.key))
        FValues.insert(req.key, values);
    return kOk;
}

QString SimModule::handleEcho(const AtRequest &req)
{
    if (!req.isSave)
        return okValues({FbEcho ? QStringLiteral("on") : QStringLiteral("off")},
                        FBehaviour.bareValues);
    // Any other word is refused and leaves the echo as it was. A change shows from the next
    // request on, because handleRequest has already noted the state for this one.
    const QString value = req.values.trimmed();
    if (value.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
        FbEcho = true;
    else if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        FbEcho = false;
    else
        return simError(SimError::ParamCount);
    return kOk;
}

QString SimModule::handleVersion(const AtRequest &req)
{
    return req.isSave ? simError(SimError::ReadOnly) : okValues({version()}, FBehaviour.bareValues);
}

QString SimModule::version() const
{
    // A Wi-Fi upgrade outranks a version set by setInstalledVersion, which outranks the initial
    // one. The search answer and AT+VER both read it here, so they agree.
    if (!FWifi->upgradedVersion().isEmpty())
        return FWifi->upgradedVersion();
    return FInstalledVersion.isEmpty() ? FIdentity.version : FInstalledVersion;
}

QString SimModule::handleMac(const AtRequest &req)
{
    return req.isSave ? simError(SimError::ReadOnly)
                      : okValues({FIdentity.mac}, FBehaviour.bareValues);
}

QString SimModule::handleName(const AtRequest &req)
{
    if (!req.isSave)
        return okValues({FIdentity.name}, FBehaviour.bareValues);
    const QStringList values = SimText::splitValues(req.values);
    if (values.size() != 1 || values.first().isEmpty())
        return simError(SimError::ParamCount);
    // The name lives in FIdentity rather than FValues, so the search answer carries it at once and
    // restoreDefaults brings back the factory name.
    FIdentity.name = values.first();
    return kOk;
}

QString SimModule::handleAction(const AtRequest &req)
{
    // Only the acknowledgement is given here; no module state changes.
    return req.isSave ? simError(SimError::ParamCount) : kOk;
}

QString SimModule::handleRestoreDefaults(const AtRequest &req)
{
    // A value is refused before anything is reset, so "AT+RELD=1" loses no settings.
    if (req.isSave)
        return simError(SimError::ParamCount);
    restoreDefaults();
    return kOk;
}
