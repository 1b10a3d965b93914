/*
 * Writes seeded noise files for the server to hand out, runs client programs against a deadline
 * and counts open descriptors. The noise depends on size and seed alone, so a test can produce the
 * expected bytes again without keeping them.
 */
#include "TftpRig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

TTftpRig::TTftpRig() = default;

bool TTftpRig::Listen()
{
    return Server.Listen(QHostAddress::LocalHost, 0, Root());
}

QByteArray TTftpRig::MakeFile(const QString &AName, qint64 ASize, quint32 ASeed)
{
    const QByteArray data = NoiseBytes(ASize, ASeed);
    QFile f(Dir.filePath(AName));
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return data;
}

QByteArray NoiseBytes(qint64 ASize, quint32 ASeed)
{
    QByteArray data(ASize, Qt::Uninitialized);
    QRandomGenerator gen(ASeed);
    for (qint64 i = 0; i < ASize; ++i)
        data[i] = static_cast<char>(gen.generate() & 0xFF);
    return data;
}

QByteArray ReadAll(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool HaveProgram(const QString &AName)
{
    return !QStandardPaths::findExecutable(AName).isEmpty();
}

int RunClient(const QString &AProgram, const QStringList &AArgs, int AiTimeoutMs,
              QByteArray *AOutput)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(AProgram, AArgs);
    if (!p.waitForStarted(5000))
        return -1;
    const bool done = p.waitForFinished(AiTimeoutMs);
    // A client that runs late is killed and reaped, and what it printed is still collected, but
    // the result is -1 as for a crash.
    if (!done) {
        p.kill();
        p.waitForFinished(2000);
    }
    if (AOutput != nullptr)
        *AOutput = p.readAll();
    return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int OpenDescriptors()
{
    // The descriptor that reads this folder is counted too, so only the difference between two
    // calls means something.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                                .size());
}
