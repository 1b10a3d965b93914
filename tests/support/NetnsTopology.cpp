/*
 * Grows a test network step by step: Add creates a namespace, Link joins two that were already
 * added, and Ip and Sysctl adjust settings inside one. Callers use short names, which the
 * per-process prefix turns into real namespace and interface names. Each step runs the ip tool and
 * on failure returns false with the command's output; the destructor deletes the namespaces that
 * Add recorded in FMade.
 */
#include "NetnsTopology.h"

#include "ChildProcess.h"

#include <QCoreApplication>

// Pid 4321 and tag "route" give the prefix "v4321ro", so tags that share their first two letters
// yield the same names.
NetnsTopology::NetnsTopology(const QString &ATag)
    : FPrefix(QStringLiteral("v%1%2").arg(QCoreApplication::applicationPid()).arg(ATag.left(2)))
{
}

NetnsTopology::~NetnsTopology()
{
    // Deleting a namespace deletes the veth ends in it, and with them their peers.
    for (const QString &ns : FMade)
        RunCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns});
}

QString NetnsTopology::Name(const QString &AShort) const
{
    return FPrefix + AShort;
}

// Link tags must differ within their first three characters, since "wan1" and "wan2" both shorten
// to "wan".
QString NetnsTopology::End(const QString &ALink, char ASide) const
{
    // Interface names have at most 15 characters: "v", up to 7 pid digits, 2 + 3 + 1.
    return FPrefix + ALink.left(3) + QLatin1Char(ASide);
}

QStringList NetnsTopology::Exec(const QString &AShort) const
{
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), Name(AShort)};
}

bool NetnsTopology::Add(const QString &AShort, QString *AError)
{
    if (!Run({QStringLiteral("netns"), QStringLiteral("add"), Name(AShort)}, AError))
        return false;
    // Recorded before loopback is brought up, so a failure there still leaves the namespace to the
    // destructor.
    FMade << Name(AShort);
    return Ip(
        AShort,
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
        AError);
}

bool NetnsTopology::Link(const QString &ALink, const QString &AFrom, const QString &AFromAddress,
                         const QString &ATo, const QString &AToAddress, QString *AError)
{
    const QString a = End(ALink, 'a');
    const QString b = End(ALink, 'b');
    if (!Run({QStringLiteral("link"), QStringLiteral("add"), a, QStringLiteral("netns"),
              Name(AFrom), QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
              QStringLiteral("name"), b, QStringLiteral("netns"), Name(ATo)},
             AError))
        return false;
    const QList<std::pair<QString, std::pair<QString, QString>>> ends{{AFrom, {a, AFromAddress}},
                                                                      {ATo, {b, AToAddress}}};
    for (const auto &[ns, end] : ends) {
        // An empty address skips only the assignment; the end is still brought up, as a bridge
        // port needs no address of its own.
        if (!end.second.isEmpty() && !Ip(ns,
                                         {QStringLiteral("addr"), QStringLiteral("add"), end.second,
                                          QStringLiteral("dev"), end.first},
                                         AError))
            return false;
        if (!Ip(ns,
                {QStringLiteral("link"), QStringLiteral("set"), end.first, QStringLiteral("up")},
                AError))
            return false;
    }
    return true;
}

bool NetnsTopology::Ip(const QString &AShort, const QStringList &AArgs, QString *AError)
{
    // The -n option has to stand before the object word (addr, link), so it is put ahead of the
    // caller's arguments.
    return Run(QStringList{QStringLiteral("-n"), Name(AShort)} + AArgs, AError);
}

bool NetnsTopology::Sysctl(const QString &AShort, const QString &ASetting, QString *AError)
{
    QByteArray output;
    // Exec begins with the program name "ip", which RunCommand takes separately; mid(1) drops it
    // and leaves "netns exec NAMESPACE".
    if (RunCommand(QStringLiteral("ip"),
                   Exec(AShort).mid(1) +
                       QStringList{QStringLiteral("sysctl"), QStringLiteral("-w"), ASetting},
                   &output) == 0)
        return true;
    *AError = QStringLiteral("sysctl %1 in %2: %3")
                  .arg(ASetting, Name(AShort), QString::fromUtf8(output));
    return false;
}

bool NetnsTopology::Run(const QStringList &AArgs, QString *AError)
{
    QByteArray output;
    if (RunCommand(QStringLiteral("ip"), AArgs, &output) == 0)
        return true;
    *AError =
        QStringLiteral("ip %1: %2").arg(AArgs.join(QLatin1Char(' ')), QString::fromUtf8(output));
    return false;
}
