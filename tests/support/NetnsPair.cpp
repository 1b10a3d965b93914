/*
 * Builds two network namespaces and a veth link between them by running the ip tool, one command
 * per step. The constructor only computes names and addresses; Make does the work and records each
 * namespace it created, and the destructor deletes exactly those recorded. A pair that shares
 * another's near namespace borrows its name without creating it, so the other pair must have been
 * made first.
 */
#include "NetnsPair.h"

#include "ChildProcess.h"

#include <QCoreApplication>
#include <unistd.h>

namespace {

// Interface names have at most 15 characters: "v", up to 7 pid digits, the tag, one letter.
QString Name(const QString &ATag, char AEnd)
{
    // With pid 4321 and tag "left", the near namespace becomes "v4321leftn"; longer tags are cut
    // to five characters to keep the limit.
    return QStringLiteral("v%1%2%3")
        .arg(QCoreApplication::applicationPid())
        .arg(ATag.left(5))
        .arg(QLatin1Char(AEnd));
}

} // namespace

NetnsPair::NetnsPair(const QString &ATag, const QString &ASubnet, const NetnsPair *ASharedNear)
    : Near(ASharedNear ? ASharedNear->Near : Name(ATag, 'n')), Far(Name(ATag, 'f')),
      NearLink(Name(ATag, 'a')), FarLink(Name(ATag, 'b')), NearIp(ASubnet + QStringLiteral(".1")),
      FarIp(ASubnet + QStringLiteral(".2")), FOwnNear(ASharedNear == nullptr)
{
}

NetnsPair::~NetnsPair()
{
    // Deleting the far namespace destroys its veth end and with it the peer, even when that sits
    // in a shared near namespace.
    for (const QString &ns : FMade)
        RunCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns});
}

bool NetnsPair::Make(QString *AError)
{
    QStringList spaces{Far};
    if (FOwnNear)
        spaces.prepend(Near);
    for (const QString &ns : spaces) {
        if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), ns}, AError))
            return false;
        // Recorded straight after creation, so a later failing step still gets this namespace
        // deleted.
        FMade << ns;
    }
    // The chain stops at the first failing command, so AError describes that one. Both namespaces
    // must exist before the link can be placed in them.
    return Ip({QStringLiteral("link"), QStringLiteral("add"), NearLink, QStringLiteral("netns"),
               Near, QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
               QStringLiteral("name"), FarLink, QStringLiteral("netns"), Far},
              AError) &&
           Ip({QStringLiteral("-n"), Near, QStringLiteral("addr"), QStringLiteral("add"),
               NearIp + QStringLiteral("/24"), QStringLiteral("dev"), NearLink},
              AError) &&
           Ip({QStringLiteral("-n"), Far, QStringLiteral("addr"), QStringLiteral("add"),
               FarIp + QStringLiteral("/24"), QStringLiteral("dev"), FarLink},
              AError) &&
           Ip({QStringLiteral("-n"), Near, QStringLiteral("link"), QStringLiteral("set"), NearLink,
               QStringLiteral("up")},
              AError) &&
           Ip({QStringLiteral("-n"), Far, QStringLiteral("link"), QStringLiteral("set"), FarLink,
               QStringLiteral("up")},
              AError);
}

QStringList NetnsPair::Exec(const QString &ANamespace)
{
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ANamespace};
}

QString NetnsPair::Unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("network namespaces need root");
    if (!HasProgram(QStringLiteral("ip")))
        return QStringLiteral("network namespaces need iproute2 (ip)");
    return {};
}

bool NetnsPair::Ip(const QStringList &AArgs, QString *AError)
{
    QByteArray output;
    if (RunCommand(QStringLiteral("ip"), AArgs, &output) == 0)
        return true;
    *AError =
        QStringLiteral("ip %1: %2").arg(AArgs.join(QLatin1Char(' ')), QString::fromUtf8(output));
    return false;
}
