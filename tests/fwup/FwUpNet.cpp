/*
 * Builds the veth pairs of the test network, moves the calling thread into the near namespace of
 * the first pair and runs modsim in the far ones. The constructor only sets up the pair objects,
 * so Make() has to succeed before TSimModule::Start() is called. The destructor takes the thread
 * home first and then drops the pairs.
 */
#include "FwUpNet.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

TFwUpNet::TFwUpNet(int AiModules)
{
    // Two modules give fw1 on 10.78.1 and fw2 on 10.78.2; the second is handed the first pair,
    // whose near namespace it shares.
    for (int i = 1; i <= AiModules; ++i)
        FPairs.push_back(std::make_unique<NetnsPair>(QStringLiteral("fw%1").arg(i),
                                                     QStringLiteral("10.78.%1").arg(i),
                                                     i == 1 ? nullptr : FPairs.front().get()));
}

TFwUpNet::~TFwUpNet()
{
    if (FiHomeNs >= 0) {
        setns(FiHomeNs, CLONE_NEWNET);
        ::close(FiHomeNs);
    }
    while (!FPairs.empty()) // pairs sharing the PC's namespace go before its owner
        FPairs.pop_back();
}

bool TFwUpNet::Make(QString *AError)
{
    const QString why = NetnsPair::Unavailable();
    if (!why.isEmpty()) {
        *AError = why;
        return false;
    }
    for (const auto &pair : FPairs)
        if (!pair->Make(AError))
            return false;
    // Opened before setns(): afterwards this path would name the namespace just entered, and the
    // way home would be lost.
    FiHomeNs = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(
        QStringLiteral("/var/run/netns/%1").arg(FPairs.front()->Near).toLocal8Bit().constData(),
        O_RDONLY | O_CLOEXEC);
    const bool moved = FiHomeNs >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
    if (!moved)
        *AError = QStringLiteral("cannot enter namespace %1").arg(FPairs.front()->Near);
    return moved;
}

bool TSimModule::Start(const TFwUpNet &ANet, int AiModule, const QStringList &AExtra,
                       QString *AError)
{
    const QStringList exec = NetnsPair::Exec(ANet.ModuleNs(AiModule));
    return FProc.Start(exec.first(),
                       exec.mid(1) +
                           QStringList{BinPath(QStringLiteral("modsim")), QStringLiteral("--db"),
                                       QStringLiteral("/nonexistent/none.db"),
                                       QStringLiteral("--addr"), TFwUpNet::ModuleIp(AiModule),
                                       QStringLiteral("--mac"), TFwUpNet::ModuleMac(AiModule),
                                       QStringLiteral("--eth-upgrade")} +
                           AExtra,
                       QStringLiteral("modules on"), 10000, AError);
}

QString MakeFirmware(const QString &AsDir, const QByteArray &ATag, int AiImageSize)
{
    const QString path = QDir(AsDir).filePath(
        QStringLiteral("fw_%1_%2.bin").arg(QString::fromLatin1(ATag.toHex())).arg(AiImageSize));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray image(AiImageSize, '\0');
    // 512 * 7 is a multiple of 256, so 7 * i alone would repeat in each 512-byte block. The i /
    // 511 term shifts it: byte 0 is 0, byte 512 is 1.
    for (int i = 0; i < AiImageSize; ++i)
        image[i] = char((i * 7 + i / 511) & 0xFF);
    file.write(ATag + image);
    return path;
}
