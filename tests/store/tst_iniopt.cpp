// The send intervals of "Cfg.ini" as the queue gets them: a hand-edited value that would make
// the queue timer spin, or wait for ever, is brought into range where the file is read.

#include "store/uIniOpt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstIniOpt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendIntervalsAreClamped_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << QByteArray("0") << CMinSendIntervalMs;
        QTest::newRow("negative") << QByteArray("-500") << CMinSendIntervalMs;
        QTest::newRow("one below the floor") << QByteArray("9") << CMinSendIntervalMs;
        QTest::newRow("in range") << QByteArray("750") << 750;
        QTest::newRow("beyond ten minutes") << QByteArray("2000000000") << CMaxSendIntervalMs;
    }
    void sendIntervalsAreClamped()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Cfg.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[AT]\r\nATUartSendIntervalMs=" + value + "\r\nATUdpSendIntervalMs=" + value +
                   "\r\n");
        file.close();
        TIniOpt opt;
        opt.LoadFromFile(path);
        QCOMPARE(opt.ATUartSendIntervalMs(), expected);
        QCOMPARE(opt.ATUdpSendIntervalMs(), expected);
    }
};

QTEST_GUILESS_MAIN(TstIniOpt)
#include "tst_iniopt.moc"
