/*
 * Tests helpers that ask the system for local addresses, files matching a mask, the version stored
 * in a file, the owner of a UDP port and the path of a process. The file tests build their own
 * temporary folders, and the port tests hold sockets in this process, so the expected owner is its
 * own process id. Output lists start with a stale entry where the test must show that the call
 * replaces the old content.
 */
#include "base/uProFun.h"

#include <QCoreApplication>
#include <QDir>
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
    void listFilesKeepsTheMaskForm_data();
    void listFilesKeepsTheMaskForm();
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
    // A folder whose name fits the mask must not be listed.
    QVERIFY(QDir(dir.path()).mkdir("folder.txt"));

    QStringList list{"stale"};
    ListFiles(list, dir.path() + "/*.txt");
    // Sorted first, so the test does not depend on the order in which files are found.
    list.sort();
    QCOMPARE(list, (QStringList{dir.filePath("a.txt"), dir.filePath("b.txt")}));

    ListFiles(list, dir.path() + "/*.none");
    QVERIFY(list.isEmpty());

    list = QStringList{"stale"};
    ListFiles(list, dir.path() + "/missing/*.txt");
    QVERIFY(list.isEmpty());
}

void TestProFun::listFilesKeepsTheMaskForm_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("dot slash") << "./*.txt" << QStringList{"./a.txt", "./b.txt"};
    QTest::newRow("dot backslash") << ".\\*.txt" << QStringList{".\\a.txt", ".\\b.txt"};
    QTest::newRow("bare mask") << "*.txt" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("relative folder") << "sub/*.dat" << QStringList{"sub/c.dat"};
}

// A relative mask, as the import box passes it, lists relative names written the mask's way.
void TestProFun::listFilesKeepsTheMaskForm()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // sub/c.dat repeats the name c.dat, so the row for the relative folder must find the one
    // inside sub.
    for (const char *name : {"a.txt", "b.txt", "c.dat", "sub/c.dat"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QStringList list;
    ListFiles(list, mask);
    // Restore the folder before comparing: a failed QCOMPARE returns at once and would leave later
    // tests in a folder that is about to be deleted.
    QDir::setCurrent(before);
    list.sort();
    QCOMPARE(list, expected);
}

void TestProFun::fileVersion()
{
    QCOMPARE(GetFileVersionStr(VERSION_PROBE), QString("1.0.2"));
    // This test program is expected to carry no version, which reads as an empty string.
    QCOMPARE(GetFileVersionStr(QCoreApplication::applicationFilePath()), QString());

    QTemporaryDir dir;
    QFile junk(dir.filePath("junk"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The literal is split because E is a hex digit: written together, the escape would run on and
    // take in the E.
    junk.write("\x7f"
               "ELF garbage that is far too short");
    // Closing flushes the buffered bytes, so the next call reads them from disk.
    junk.close();
    QCOMPARE(GetFileVersionStr(junk.fileName()), QString());
    QCOMPARE(GetFileVersionStr(dir.filePath("missing")), QString());
}

void TestProFun::udpPortOwner()
{
    QUdpSocket holder;
    // Port 0 lets the system pick a free port, so the test cannot clash with one in use.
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
