#include "plugins/wifi/uFeedpostServer.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <unistd.h>

namespace {

// Another program may take the port between our test and the server's own bind; the server then
// ends at once and we move on to the next free port, a bounded number of times.
constexpr int CMaxBindRetries = 20;
// The server reports one mark per block it sent.
constexpr qint64 CBlockSize = 1024;
constexpr int CKillAfterMs = 2000;
// Output kept for the failure report; the marks of a large file are not worth more.
constexpr qsizetype CMaxKeptOutput = 16 * 1024;

} // namespace

TFeedpostServer::TFeedpostServer(QObject *AParent) : QObject(AParent) {}

TFeedpostServer::~TFeedpostServer()
{
    Stop();
    // At the end no server may outlive us: whatever is still ending is ended and reaped here.
    for (QProcess *proc : findChildren<QProcess *>()) {
        if (proc->state() == QProcess::NotRunning)
            continue;
        proc->terminate();
        if (!proc->waitForFinished(1000)) {
            proc->kill();
            proc->waitForFinished(1000);
        }
    }
}

quint16 TFeedpostServer::FirstFreeTcpPort(quint16 AiFrom, const QHostAddress &AAddress)
{
    for (quint32 port = AiFrom; port <= 65535; ++port) {
        QTcpServer probe;
        if (probe.listen(AAddress, static_cast<quint16>(port))) {
            probe.close();
            return static_cast<quint16>(port);
        }
    }
    return 0;
}

bool TFeedpostServer::IsRunning() const
{
    return FProcess && FProcess->state() != QProcess::NotRunning;
}

qint64 TFeedpostServer::Pid() const
{
    return FProcess ? FProcess->processId() : 0;
}

bool TFeedpostServer::Start(const QString &AsProgram, const QString &AsFile,
                            const QString &AsAddress, QString &AsError)
{
    Stop();
    const QFileInfo program(AsProgram);
    if (!program.isFile() || !program.isExecutable()) {
        AsError = QStringLiteral("%1 file loss").arg(program.absoluteFilePath());
        return false;
    }
    const QFileInfo file(AsFile);
    if (!file.isFile()) {
        AsError = QStringLiteral("Firmware file %1 not found").arg(file.absoluteFilePath());
        return false;
    }
    FsProgram = program.absoluteFilePath();
    FsFile = file.absoluteFilePath();
    FAddress = QHostAddress(AsAddress);
    if (FAddress.protocol() != QAbstractSocket::IPv4Protocol)
        FAddress = QHostAddress::AnyIPv4;
    FiBindRetries = 0;
    const quint16 port = FirstFreeTcpPort(CFirstPort, FAddress);
    if (port == 0) {
        AsError = QStringLiteral("No free TCP port from %1").arg(CFirstPort);
        return false;
    }
    return Launch(port, AsError);
}

bool TFeedpostServer::Launch(quint16 AiPort, QString &AsError)
{
    FiPort = AiPort;
    FbListening = false;
    FbSending = false;
    FiSize = 0;
    FiSent = 0;
    FsLine.clear();
    FsOutput.clear();
    const QFileInfo file(FsFile);
    auto *proc = new QProcess(this);
    proc->setProcessChannelMode(QProcess::MergedChannels);
    // Its standard input stays a pipe from us that we never close, and --watch-stdin has the
    // server take the pipe's end as our end, so it never outlives us, however we go.
    proc->setWorkingDirectory(file.absolutePath());
    // A Ctrl+C in our terminal is ours to handle: the server, in a session of its own, does not
    // die of it before we can tell the user why the upgrade stopped; we end it ourselves. (The
    // plug-ins share this code and link no platform unit, hence the call here.)
    proc->setChildProcessModifier([] { ::setsid(); });
    // The bare name as one argument: a name with blanks stays one word.
    proc->setProgram(FsProgram);
    QStringList arguments{QStringLiteral("--watch-stdin"), QString::number(AiPort),
                          file.fileName()};
    if (FAddress != QHostAddress::AnyIPv4)
        arguments << FAddress.toString();
    proc->setArguments(arguments);
    connect(proc, &QProcess::readyRead, this, &TFeedpostServer::ReadOutput);
    connect(proc, &QProcess::finished, this, &TFeedpostServer::ProcessEnded);
    connect(proc, &QProcess::errorOccurred, this, [this, proc](QProcess::ProcessError AError) {
        if (AError != QProcess::FailedToStart || proc != FProcess)
            return;
        const QString reason =
            QStringLiteral("%1 cannot be started: %2").arg(FsProgram, proc->errorString());
        Stop();
        Q_EMIT Failed(reason);
    });
    FProcess = proc;
    proc->start();
    Q_UNUSED(AsError)
    return true;
}

void TFeedpostServer::Stop()
{
    QProcess *proc = FProcess;
    FProcess = nullptr;
    if (proc == nullptr)
        return;
    disconnect(proc, nullptr, this, nullptr);
    if (proc->state() == QProcess::NotRunning) {
        proc->deleteLater();
        return;
    }
    connect(proc, &QProcess::finished, proc, &QObject::deleteLater);
    proc->terminate();
    QTimer::singleShot(CKillAfterMs, proc, [proc] { proc->kill(); });
}

void TFeedpostServer::ReadOutput()
{
    if (!FProcess)
        return;
    const QString text = QString::fromLocal8Bit(FProcess->readAll());
    if (FsOutput.size() < CMaxKeptOutput)
        FsOutput += text.left(CMaxKeptOutput - FsOutput.size());
    qint64 marks = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            HandleLine(FsLine);
            FsLine.clear();
            continue;
        }
        if (FbSending && c == u'.' && FsLine.count(u'.') == FsLine.size())
            ++marks;
        FsLine += c;
        if (FsLine.size() > 4096) // a line of marks only; its length carries no meaning
            FsLine.clear();
    }
    if (marks > 0 && FbSending) {
        FiSent = qMin(FiSize, FiSent + marks * CBlockSize);
        Q_EMIT Progress(FiSent, FiSize);
    }
}

void TFeedpostServer::HandleLine(const QString &AsLine)
{
    static const QRegularExpression listening(
        QStringLiteral("^Listening on port \\((\\d+)\\) to send .* \\((\\d+) bytes\\)"));
    static const QRegularExpression total(QStringLiteral("^Total send (\\d+) bytes"));
    const QString line = AsLine.trimmed();
    if (const auto m = listening.match(line); m.hasMatch()) {
        FbListening = true;
        FiSize = m.captured(2).toLongLong();
        Q_EMIT Listening(FiPort, FiSize);
        return;
    }
    if (line.startsWith(QStringLiteral("Sending file"))) {
        FbSending = true;
        FiSent = 0;
        Q_EMIT Progress(0, FiSize);
        return;
    }
    if (const auto m = total.match(line); m.hasMatch()) {
        FbSending = false;
        FiSent = m.captured(1).toLongLong();
        Q_EMIT Progress(FiSent, FiSize);
    }
}

void TFeedpostServer::ProcessEnded()
{
    QProcess *proc = FProcess;
    if (proc == nullptr)
        return;
    ReadOutput();
    const QString output = FsOutput;
    const int code = proc->exitCode();
    FProcess = nullptr;
    proc->deleteLater();
    if (!FbListening && output.contains(QStringLiteral("Fail to bind socket address")) &&
        FiBindRetries < CMaxBindRetries) {
        ++FiBindRetries;
        const quint16 next = FiPort < 65535 ? FirstFreeTcpPort(FiPort + 1, FAddress) : 0;
        QString error;
        if (next != 0 && Launch(next, error))
            return;
    }
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    const QString last = lines.isEmpty() ? QString() : lines.last().trimmed();
    Q_EMIT Failed(last.isEmpty() ? QStringLiteral("download server ended (exit code %1)").arg(code)
                                 : QStringLiteral("download server ended: %1").arg(last));
}
