#pragma once
// Two network namespaces joined by a veth pair, made by the test and deleted again when the
// object goes: the near one with SUBNET.1, the far one with SUBNET.2 (/24). Names carry the pid,
// so tests of several developers on this machine do not meet. A second pair may share the near
// namespace of a first one (a host with two adapters); it then deletes only its far namespace,
// and must go before the first.

#include <QString>
#include <QStringList>

class NetnsPair
{
public:
    // ATag tells pairs of one test apart (a short word); ASubnet is three octets ("10.77.1").
    NetnsPair(const QString &ATag, const QString &ASubnet, const NetnsPair *ASharedNear = nullptr);
    ~NetnsPair();
    NetnsPair(const NetnsPair &) = delete;
    NetnsPair &operator=(const NetnsPair &) = delete;

    // Creates the namespaces and the link. False with the failing command and its output.
    bool Make(QString *AError);

    // The command prefix that runs a program inside a namespace.
    static QStringList Exec(const QString &ANamespace);
    // Empty when this machine can make namespaces (root and iproute2), else why not.
    static QString Unavailable();

    const QString Near, Far;         // namespace names
    const QString NearLink, FarLink; // the veth ends
    const QString NearIp, FarIp;

private:
    bool Ip(const QStringList &AArgs, QString *AError);

    const bool FOwnNear;
    QStringList FMade;
};
