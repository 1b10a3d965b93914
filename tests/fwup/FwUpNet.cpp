#include "FwUpNet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

int Run(const QString &AsProgram, const QStringList &AArgs, QByteArray *AOutput)
{
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(AsProgram, AArgs);
    if (!proc.waitForFinished(10000)) {
        proc.kill();
        proc.waitForFinished(2000);
        return -1;
    }
    if (AOutput)
        *AOutput = proc.readAll();
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

} // namespace

TFwUpNet::TFwUpNet(int AiModules) : FiModules(AiModules)
{
    const QString id = QString::number(QCoreApplication::applicationPid());
    FNames << QStringLiteral("vf%1pc").arg(id);
    for (int i = 1; i <= AiModules; ++i)
        FNames << QStringLiteral("vf%1m%2").arg(id).arg(i);
}

TFwUpNet::~TFwUpNet()
{
    if (FiHomeNs >= 0) {
        setns(FiHomeNs, CLONE_NEWNET);
        ::close(FiHomeNs);
    }
    for (const QString &ns : FMade)
        Run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns}, nullptr);
}

bool TFwUpNet::Ip(const QStringList &AArgs, QString *AError)
{
    QByteArray output;
    if (Run(QStringLiteral("ip"), AArgs, &output) == 0)
        return true;
    *AError =
        QStringLiteral("ip %1: %2").arg(AArgs.join(QLatin1Char(' ')), QString::fromUtf8(output));
    return false;
}

bool TFwUpNet::Make(QString *AError)
{
    for (const QString &ns : FNames) {
        if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), ns}, AError))
            return false;
        FMade << ns;
    }
    const QString pc = FNames.first();
    for (int i = 1; i <= FiModules; ++i) {
        const QString here =
            QStringLiteral("vf%1h%2").arg(QCoreApplication::applicationPid()).arg(i);
        const QString there = here + QLatin1Char('m');
        const QString net = QStringLiteral("10.78.%1").arg(i);
        if (!Ip({QStringLiteral("link"), QStringLiteral("add"), here, QStringLiteral("netns"), pc,
                 QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                 QStringLiteral("name"), there, QStringLiteral("netns"), FNames.at(i)},
                AError) ||
            !Ip({QStringLiteral("-n"), pc, QStringLiteral("addr"), QStringLiteral("add"),
                 net + QStringLiteral(".1/24"), QStringLiteral("dev"), here},
                AError) ||
            !Ip({QStringLiteral("-n"), FNames.at(i), QStringLiteral("addr"), QStringLiteral("add"),
                 net + QStringLiteral(".2/24"), QStringLiteral("dev"), there},
                AError) ||
            !Ip({QStringLiteral("-n"), pc, QStringLiteral("link"), QStringLiteral("set"), here,
                 QStringLiteral("up")},
                AError) ||
            !Ip({QStringLiteral("-n"), FNames.at(i), QStringLiteral("link"), QStringLiteral("set"),
                 there, QStringLiteral("up")},
                AError))
            return false;
    }
    FiHomeNs = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(QStringLiteral("/var/run/netns/%1").arg(pc).toLocal8Bit().constData(),
                              O_RDONLY | O_CLOEXEC);
    const bool moved = FiHomeNs >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
    if (!moved)
        *AError = QStringLiteral("cannot enter namespace %1").arg(pc);
    return moved;
}

TSimModule::~TSimModule()
{
    if (FProc.state() != QProcess::NotRunning) {
        FProc.terminate();
        if (!FProc.waitForFinished(5000))
            FProc.kill();
        FProc.waitForFinished(5000);
    }
}

bool TSimModule::Start(const TFwUpNet &ANet, int AiModule, const QStringList &AExtra,
                       QString *AError)
{
    const QString modsim =
        QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath(QStringLiteral("modsim"));
    FProc.start(QStringLiteral("ip"),
                QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                            ANet.ModuleNs(AiModule), modsim, QStringLiteral("--db"),
                            QStringLiteral("/nonexistent/none.db"), QStringLiteral("--addr"),
                            TFwUpNet::ModuleIp(AiModule), QStringLiteral("--mac"),
                            TFwUpNet::ModuleMac(AiModule), QStringLiteral("--eth-upgrade")} +
                    AExtra);
    const QDeadlineTimer deadline(10000);
    while (!Output().contains(QStringLiteral("modules on")) && !deadline.hasExpired() &&
           FProc.state() != QProcess::NotRunning)
        FProc.waitForReadyRead(200);
    if (Output().contains(QStringLiteral("modules on")))
        return true;
    *AError = QStringLiteral("modsim did not start: %1 %2").arg(Output(), Errors());
    return false;
}

QString TSimModule::Output()
{
    FOut += QString::fromLocal8Bit(FProc.readAllStandardOutput());
    return FOut;
}

QString TSimModule::Errors()
{
    return QString::fromLocal8Bit(FProc.readAllStandardError());
}

QString MakeFirmware(const QString &AsDir, const QByteArray &ATag, int AiImageSize)
{
    const QString path = QDir(AsDir).filePath(
        QStringLiteral("fw_%1_%2.bin").arg(QString::fromLatin1(ATag.toHex())).arg(AiImageSize));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray image(AiImageSize, '\0');
    for (int i = 0; i < AiImageSize; ++i)
        image[i] = char((i * 7 + i / 511) & 0xFF);
    file.write(ATag + image);
    return path;
}
