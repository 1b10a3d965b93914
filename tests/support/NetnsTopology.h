#pragma once
// Any number of network namespaces made by a test, joined by veth pairs and bridges, and
// deleted again when the object goes (a router with subnets behind it, a segment shared by
// several hosts). Names carry the pid and a tag, so tests of several developers on this machine
// do not meet.

#include <QString>
#include <QStringList>

class NetnsTopology
{
public:
    // ATag tells topologies of one test apart (two letters at most are used).
    explicit NetnsTopology(const QString &ATag);
    ~NetnsTopology();
    NetnsTopology(const NetnsTopology &) = delete;
    NetnsTopology &operator=(const NetnsTopology &) = delete;

    // Makes a namespace with loopback up; Name(AShort) is its real name.
    bool Add(const QString &AShort, QString *AError);
    QString Name(const QString &AShort) const;
    // A veth pair between two namespaces of this topology, both ends up. An address
    // ("10.1.2.3/24") is set on an end when given. ALink is a short tag (three characters at
    // most); End(ALink, 'a') is the interface in AFrom, End(ALink, 'b') the one in ATo.
    bool Link(const QString &ALink, const QString &AFrom, const QString &AFromAddress,
              const QString &ATo, const QString &AToAddress, QString *AError);
    QString End(const QString &ALink, char ASide) const;
    // "ip -n NAMESPACE ARGS...".
    bool Ip(const QString &AShort, const QStringList &AArgs, QString *AError);
    // "ip netns exec NAMESPACE sysctl -w SETTING".
    bool Sysctl(const QString &AShort, const QString &ASetting, QString *AError);
    // The command prefix that runs a program inside a namespace.
    QStringList Exec(const QString &AShort) const;

private:
    bool Run(const QStringList &AArgs, QString *AError);

    const QString FPrefix;
    QStringList FMade;
};
