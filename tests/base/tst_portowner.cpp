// Who holds a UDP port over IPv6 in a way that blocks our IPv4 bind: what the search's port
// check must flag before it binds, and what it must leave alone.

#include "base/uProFun.h"

#include <QCoreApplication>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An IPv6 UDP socket of this process on a port the system picks.
class TV6Holder
{
public:
    TV6Holder(const char *AsAddress, bool AbV6Only)
    {
        FiFd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int v6only = AbV6Only ? 1 : 0;
        ::setsockopt(FiFd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        sockaddr_in6 sin{};
        sin.sin6_family = AF_INET6;
        inet_pton(AF_INET6, AsAddress, &sin.sin6_addr);
        socklen_t len = sizeof sin;
        if (::bind(FiFd, reinterpret_cast<sockaddr *>(&sin), len) == 0 &&
            ::getsockname(FiFd, reinterpret_cast<sockaddr *>(&sin), &len) == 0)
            FiPort = ntohs(sin.sin6_port);
    }
    ~TV6Holder() { ::close(FiFd); }
    quint16 Port() const { return FiPort; }

private:
    int FiFd = -1;
    quint16 FiPort = 0;
};

// Whether an IPv4 socket can bind the port on loopback right now.
bool Ipv4Binds(quint16 AiPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(AiPort);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestPortOwner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ipv6Holders_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("v6only");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("dual-stack [::]") << "::" << false << true;
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << false << true;
        QTest::newRow("IPv6-only [::]") << "::" << true << false;
        QTest::newRow("[::1]") << "::1" << false << false;
    }
    void ipv6Holders()
    {
        QFETCH(QString, address);
        QFETCH(bool, v6only);
        QFETCH(bool, blocks);
        TV6Holder holder(address.toLatin1().constData(), v6only);
        QVERIFY(holder.Port() != 0);
        // What the check must agree with: the bind we are about to make.
        QCOMPARE(!Ipv4Binds(holder.Port()), blocks);
        QCOMPARE(GetUdpPortOwnerPid(holder.Port(), {QStringLiteral("127.0.0.1")}),
                 blocks ? QCoreApplication::applicationPid() : qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestPortOwner)
#include "tst_portowner.moc"
