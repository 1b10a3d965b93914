// The simulated module's Wi-Fi firmware download against a real TCP server in the test: the
// server sends the header and the image and closes at once, as the download server does, while
// the module reads at its own pace. Only a damaged or short image may fail.

#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

constexpr int kWaitMs = 15000;
constexpr qsizetype kImageSize = 200 * 1024;

QByteArray image()
{
    QByteArray data(kImageSize, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 31 + i / 251);
    return data;
}

// Checksum and size as the download server puts them ahead of the file.
QByteArray headerFor(const QByteArray &content)
{
    quint32 sum = 0;
    for (const char byte : content)
        sum += quint8(byte);
    QByteArray header(12, '\0');
    qToLittleEndian(sum, header.data());
    qToLittleEndian(quint32(content.size()), header.data() + 8);
    return header;
}

} // namespace

class TstModsimWifi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upgradeReadsWhatArrivedBeforeTheClose_data();
    void upgradeReadsWhatArrivedBeforeTheClose();
};

void TstModsimWifi::upgradeReadsWhatArrivedBeforeTheClose_data()
{
    QTest::addColumn<QString>("rate"); // the module's reading pace, bytes per second
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray data = image();
    QByteArray damaged = data;
    damaged[1000] = char(damaged[1000] + 1);
    QTest::newRow("intact at the default pace")
        << QString() << headerFor(data) + data << QByteArray("+OK\r\n\r\n");
    QTest::newRow("intact, slow reader")
        << QStringLiteral("50000") << headerFor(data) + data << QByteArray("+OK\r\n\r\n");
    QTest::newRow("intact, no pace")
        << QStringLiteral("0") << headerFor(data) + data << QByteArray("+OK\r\n\r\n");
    QTest::newRow("one byte changed")
        << QString() << headerFor(data) + damaged << QByteArray("+ERR=-6\r\n\r\n");
    QTest::newRow("cut short by the server")
        << QString() << headerFor(data) + data.left(kImageSize / 2)
        << QByteArray("+ERR=-6\r\n\r\n");
}

void TstModsimWifi::upgradeReadsWhatArrivedBeforeTheClose()
{
    QFETCH(QString, rate);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, &server, [&server, sent] {
        QTcpSocket *client = server.nextPendingConnection();
        client->write(sent);
        client->disconnectFromHost(); // after what was written has gone out
    });

    const quint16 port = FreeUdpPort();
    QStringList args{QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--port"),
                     QString::number(port)};
    if (!rate.isEmpty())
        args << QStringLiteral("--wifi") << QStringLiteral("upg-rate=") + rate;
    ModsimProcess sim;
    QVERIFY2(sim.start(args), qPrintable(sim.errors()));

    QUdpSocket host;
    QVERIFY(host.bind(QHostAddress::LocalHost, 0));
    QByteArray got;
    connect(&host, &QUdpSocket::readyRead, &host, [&] {
        while (host.hasPendingDatagrams())
            got += host.receiveDatagram().data();
    });
    host.writeDatagram(
        QStringLiteral("AT+HTTPUPG=127.0.0.1:%1,fw.bin\r\n").arg(server.serverPort()).toLatin1(),
        QHostAddress(QStringLiteral("127.0.0.2")), port);
    QTRY_VERIFY_WITH_TIMEOUT(got.endsWith("\r\n\r\n"), kWaitMs);
    QCOMPARE(got, answer);
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstModsimWifi)
#include "tst_modsim_wifi.moc"
