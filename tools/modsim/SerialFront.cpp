#include "SerialFront.h"

#include "SimLog.h"
#include "SimOutbox.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QTimer>
#include <chrono>
#include <poll.h>

namespace {

using namespace std::chrono_literals;
constexpr auto kHandshakeTimeout = 3s;
// Data without a line end in it is no command; keep only this much while waiting for one.
constexpr int kMaxLine = 4096;
const QByteArray kEscape = QByteArrayLiteral("+++");

// Length of the first line including its line end characters, or 0 while the line is open.
int firstLineLength(const QByteArray &buffer)
{
    int end = 0;
    while (end < buffer.size() && buffer[end] != '\r' && buffer[end] != '\n')
        ++end;
    if (end == buffer.size())
        return 0;
    while (end < buffer.size() && (buffer[end] == '\r' || buffer[end] == '\n'))
        ++end;
    return end;
}

bool isExitCommand(const QByteArray &line)
{
    return line.trimmed().compare("AT+ENTM", Qt::CaseInsensitive) == 0;
}

} // namespace

SerialFront::SerialFront(std::unique_ptr<SimModule> module, SerialConfig config, QObject *parent)
    : QObject(parent), FModule(std::move(module)), FConfig(std::move(config)),
      FPort(new QSerialPort(this)), FHandshakeTimer(new QTimer(this)),
      FWriteTimer(new QTimer(this)),
      FPlan(FModule->behaviour().faults, FModule->behaviour().delayMs, FConfig.seed,
            FModule->identity().number),
      FOutbox(new SimOutbox(this))
{
    FHandshakeTimer->setSingleShot(true);
    FHandshakeTimer->setInterval(kHandshakeTimeout);
    connect(FHandshakeTimer, &QTimer::timeout, this, [this] {
        if (FMode == Mode::WaitingForA)
            setMode(Mode::Transparent);
    });
    FWriteTimer->setSingleShot(true);
    connect(FWriteTimer, &QTimer::timeout, this, [this] {
        if (FOutput.isEmpty())
            return;
        FOutput.first().delayMs = 0;
        pump();
    });
    connect(FPort, &QSerialPort::readyRead, this, &SerialFront::readPort);
    // The far end of a pseudo-terminal going away shows as a resource error, or as a read error
    // on every wake-up: the line reads end-of-file while the descriptor keeps reporting a
    // hang-up, and the port keeps listening to it. Nothing can reach the module any more, so
    // end rather than spin on a dead descriptor.
    connect(FPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError && !(e == QSerialPort::ReadError && lineHungUp()))
            return;
        simLog(QStringLiteral("%1: the line is gone (%2)").arg(FConfig.path, FPort->errorString()));
        FPort->close();
        QCoreApplication::exit(1);
    });
}

SerialFront::~SerialFront() = default;

bool SerialFront::lineHungUp() const
{
    pollfd watched{int(FPort->handle()), POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SerialFront::open(QString *error)
{
    FPort->setPortName(FConfig.path);
    if (!FPort->open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open %1: %2").arg(FConfig.path, FPort->errorString());
        return false;
    }
    if (!FPort->setBaudRate(FConfig.baud) || !FPort->setDataBits(QSerialPort::Data8) ||
        !FPort->setParity(QSerialPort::NoParity) || !FPort->setStopBits(QSerialPort::OneStop) ||
        !FPort->setFlowControl(QSerialPort::NoFlowControl)) {
        *error = QStringLiteral("cannot set up %1: %2").arg(FConfig.path, FPort->errorString());
        FPort->close();
        return false;
    }
    return true;
}

void SerialFront::readPort()
{
    const QByteArray data = FPort->readAll();
    if (FConfig.verbose)
        simLogTraffic(FConfig.path, QStringLiteral("module"), data);
    FBuffer += data;
    process();
}

void SerialFront::setMode(Mode mode)
{
    FMode = mode;
    if (mode == Mode::WaitingForA)
        FHandshakeTimer->start();
    else
        FHandshakeTimer->stop();
    if (FConfig.verbose) {
        static const char *const names[] = {"transparent", "waiting for a", "configuration"};
        simLog(QStringLiteral("serial mode: %1").arg(QLatin1String(names[int(mode)])));
    }
}

void SerialFront::process()
{
    while (!FBuffer.isEmpty()) {
        if (processHandshake())
            continue;
        if (FMode == Mode::WaitingForA)
            return; // "+" or "++" so far: wait for the rest
        const int before = FBuffer.size();
        processLines();
        if (FBuffer.size() == before)
            return;
    }
}

// Handles "+++" and "a" at the head of the buffer; true when bytes were taken.
bool SerialFront::processHandshake()
{
    if (FMode == Mode::WaitingForA) {
        if (FBuffer.startsWith('a')) {
            FBuffer.remove(0, 1);
            queue("+ok");
            setMode(Mode::Configuration);
            return true;
        }
        if (FBuffer.startsWith(kEscape)) { // the host tried again
            FBuffer.remove(0, kEscape.size());
            queue("a");
            FHandshakeTimer->start();
            return true;
        }
        if (SimModule::isCommand(FBuffer)) {
            setMode(Mode::Configuration); // tolerant: the host skipped the "a"
            return true;
        }
        if (kEscape.startsWith(FBuffer))
            return false;
        FBuffer.clear(); // anything else ends the handshake, as on a real module
        setMode(Mode::Transparent);
        return true;
    }
    const int escape = FBuffer.indexOf(kEscape);
    if (escape < 0)
        return false;
    // In transparent mode "+++" may follow any data; in configuration mode only at a line start.
    if (FMode == Mode::Configuration && escape != 0)
        return false;
    if (FMode == Mode::Transparent && FConfig.commandsAlways && escape != 0)
        return false;
    FBuffer.remove(0, escape + kEscape.size());
    queue("a");
    setMode(Mode::WaitingForA);
    return true;
}

void SerialFront::processLines()
{
    const auto answers = [this] { return FMode == Mode::Configuration || FConfig.commandsAlways; };
    int length;
    while ((length = firstLineLength(FBuffer)) > 0) {
        const QByteArray line = FBuffer.left(length);
        FBuffer.remove(0, length);
        if (answers() && SimModule::isCommand(line))
            answer(line);
        if (FBuffer.startsWith(kEscape))
            return;
    }
    if (!answers()) {
        // Transparent data is ignored; keep a "+" or "++" in case "+++" is cut across chunks.
        FBuffer = FBuffer.endsWith("++")  ? QByteArray("++")
                  : FBuffer.endsWith('+') ? QByteArray("+")
                                          : QByteArray();
    } else if (FBuffer.size() > kMaxLine) {
        FBuffer.clear();
    }
}

void SerialFront::answer(const QByteArray &line)
{
    FModule->setReplyRoute([this](const QByteArray &bytes) {
        postAnswer(SimReply{bytes, 0}, false);
    });
    const auto reply = FModule->handleRequest(line);
    if (!reply)
        return;
    if (isExitCommand(line) && reply->bytes.contains("+OK"))
        setMode(Mode::Transparent);
    postAnswer(*reply, true);
}

void SerialFront::postAnswer(const SimReply &reply, bool ofCommand)
{
    const SimPlan plan = FPlan.plan(reply, simClockMs(), ofCommand);
    if (plan.lost && FConfig.verbose)
        simLog(QStringLiteral("answer lost"));
    for (const SimDelivery &d : plan.deliveries)
        FOutbox->post(d.dueMs, [this, reply = d.reply] { writeReply(reply); });
}

void SerialFront::writeReply(const SimReply &reply)
{
    const bool cut = (FConfig.pauseMs > 0 || FModule->behaviour().split) && reply.splitAt > 0 &&
                     reply.splitAt < reply.bytes.size();
    if (!cut) {
        queue(reply.bytes);
        return;
    }
    queue(reply.bytes.left(reply.splitAt));
    queue(reply.bytes.mid(reply.splitAt), FConfig.pauseMs);
}

void SerialFront::queue(const QByteArray &bytes, int delayMs)
{
    FOutput.append(Chunk{bytes, delayMs});
    pump();
}

void SerialFront::pump()
{
    while (!FOutput.isEmpty() && !FWriteTimer->isActive()) {
        if (FOutput.first().delayMs > 0) {
            FWriteTimer->start(FOutput.first().delayMs);
            return;
        }
        const QByteArray bytes = FOutput.takeFirst().bytes;
        if (FConfig.verbose)
            simLogTraffic(QStringLiteral("module"), FConfig.path, bytes);
        FPort->write(bytes);
        FPort->flush();
    }
}
