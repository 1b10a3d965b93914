#include "base/uProFun.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

class TestProFun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void localIpListHasLoopback();
    void listFiles();
    void fileVersion();
    void udpPortOwner();
};

void TestProFun::localIpListHasLoopback()
{
    QStringList list{"stale"};
    const int n = GetLocalIpList(list);
    QCOMPARE(n, int(list.size()));
    QVERIFY(list.contains("127.0.0.1"));
    QVERIFY(!list.contains("stale"));
}

void TestProFun::listFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.txt", "b.txt", "c.dat"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir("folder.txt"));

    QStringList list{"stale"};
    ListFiles(list, dir.path() + "/*.txt");
    list.sort();
    QCOMPARE(list, (QStringList{dir.filePath("a.txt"), dir.filePath("b.txt")}));

    ListFiles(list, dir.path() + "/*.none");
    QVERIFY(list.isEmpty());

    list = QStringList{"stale"};
    ListFiles(list, dir.path() + "/missing/*.txt");
    QVERIFY(list.isEmpty());
}

void TestProFun::fileVersion()
{
    QCOMPARE(GetFileVersionStr(VERSION_PROBE), QString("1.0.2"));
    QCOMPARE(GetFileVersionStr(QCoreApplication::applicationFilePath()), QString());

    QTemporaryDir dir;
    QFile junk(dir.filePath("junk"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("\x7f"
               "ELF garbage that is far too short");
    junk.close();
    QCOMPARE(GetFileVersionStr(junk.fileName()), QString());
    QCOMPARE(GetFileVersionStr(dir.filePath("missing")), QString());
}

void TestProFun::udpPortOwner()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress("127.0.0.1"), 0));
    const quint16 port = holder.localPort();
    QCOMPARE(GetUdpPortOwnerPid(port, {"127.0.0.1"}), QCoreApplication::applicationPid());
    // Held on another address only: our bind on 127.0.0.2 would not fail.
    QCOMPARE(GetUdpPortOwnerPid(port, {"127.0.0.2"}), qint64(0));
    QCOMPARE(GetProcessPath(QCoreApplication::applicationPid()),
             QCoreApplication::applicationFilePath());
    QCOMPARE(GetProcessPath(0), QString());

    QUdpSocket wildcard;
    QVERIFY(wildcard.bind(QHostAddress::AnyIPv4, 0));
    QCOMPARE(GetUdpPortOwnerPid(wildcard.localPort(), {"127.0.0.2"}),
             QCoreApplication::applicationPid());
}

QTEST_GUILESS_MAIN(TestProFun)
#include "tst_profun.moc"
