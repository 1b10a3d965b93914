#pragma once
// The network of the upgrade tests: this test process moves into a namespace of its own (the
// PC) with one veth link to each module's namespace, so the upgrade server binds the real
// ports 9, 67 and 69 and hears real broadcasts without touching the host's network. Module n
// is 10.78.n.2 behind the PC's 10.78.n.1. Everything is removed again on destruction.

#include "tests/support/ChildProcess.h"
#include "tests/support/NetnsPair.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TFwUpNet
{
public:
    explicit TFwUpNet(int AiModules);
    ~TFwUpNet();
    TFwUpNet(const TFwUpNet &) = delete;
    TFwUpNet &operator=(const TFwUpNet &) = delete;

    // Makes the namespaces and links and moves this process's main thread (and every thread and
    // process it starts from now on) into the PC's namespace. False with the reason.
    bool Make(QString *AError);

    static QString PcIp(int AiModule) { return QStringLiteral("10.78.%1.1").arg(AiModule); }
    static QString ModuleIp(int AiModule) { return QStringLiteral("10.78.%1.2").arg(AiModule); }
    static QString ModuleMac(int AiModule)
    {
        return QStringLiteral("02A5C0FF00%1").arg(AiModule, 2, 10, QLatin1Char('0'));
    }
    QString ModuleNs(int AiModule) const { return FPairs.at(size_t(AiModule - 1))->Far; }

private:
    std::vector<std::unique_ptr<NetnsPair>> FPairs; // the first owns the PC's namespace
    int FiHomeNs = -1;
};

// modsim as one module of the upgrade tests, in its namespace, with its output collected.
class TSimModule
{
public:
    // Ready when its ready line is printed. AExtra: further modsim options.
    bool Start(const TFwUpNet &ANet, int AiModule, const QStringList &AExtra, QString *AError);
    // Everything it printed on stdout so far.
    QString Output() { return QString::fromLocal8Bit(FProc.Stdout()); }
    QString Errors() { return QString::fromLocal8Bit(FProc.Stderr()); }

private:
    TChildProcess FProc;
};

// A firmware file in a temporary folder: the 4-byte tag, then AiImageSize bytes of image.
QString MakeFirmware(const QString &AsDir, const QByteArray &ATag, int AiImageSize);
