// tftp-serve ROOT PORT [ADDRESS]: serves the files under ROOT for reading, over the same engine
// as the firmware upgrade, so it can be measured against other TFTP servers.

#include "fwup/uTftpPacket.h"
#include "fwup/uTftpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <cstdio>

// Reports each transfer on stdout by joining the server's signals through the transfer id. The
// lambdas hold references to locals of main, which stay valid because app.exec() runs inside it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool portOk = false;
    const uint port = args.size() >= 3 ? args.at(2).toUInt(&portOk) : 0;
    // The program name counts as an argument, hence 3 or 4. The upper limit is checked before the
    // cast to 16 bits below, where 65537 would become 1. Port 0 passes and lets the system pick a
    // free one.
    if (args.size() < 3 || args.size() > 4 || !portOk || port > 65535) {
        std::fprintf(stderr,
                     "usage: tftp-serve ROOT PORT [ADDRESS]\n"
                     "  serves the files under ROOT for reading; ADDRESS defaults to all\n");
        return 2;
    }
    QHostAddress address(QHostAddress::AnyIPv4);
    if (args.size() == 4 && !address.setAddress(args.at(3))) {
        std::fprintf(stderr, "tftp-serve: not an address: %s\n", qPrintable(args.at(3)));
        return 2;
    }

    QTextStream out(stdout);
    TTftpServer server;
    // Start time by transfer id: set when a transfer starts, taken out when it finishes or is
    // replaced.
    QHash<quint64, QElapsedTimer> started;
    QObject::connect(&server, &TTftpServer::transferStarted, &app,
                     [&](quint64 AId, const TTftpRequest &AReq, qint64 ASize) {
                         started[AId].start();
                         out << "#" << AId << " " << AReq.Peer.toString() << ":" << AReq.PeerPort
                             << " read " << TftpPrintable(AReq.FileName.toUtf8()) << " (" << ASize
                             << " bytes)" << Qt::endl;
                     });
    QHash<quint64, QString> stats;
    QObject::connect(
        &server, &TTftpServer::transferStats, &app, [&](quint64 AId, qint64 ASent, qint64 AResent) {
            // A later report for the same id overwrites the earlier one, and the finish line
            // prints the last one received before it.
            stats[AId] = QStringLiteral("%1 packets, %2 resent").arg(ASent).arg(AResent);
        });
    QObject::connect(&server, &TTftpServer::transferFinished, &app,
                     [&](quint64 AId, bool AOk, const QString &AError) {
                         // take() reads and removes in one step, so the hashes do not grow with
                         // the number of transfers served.
                         const qint64 ms = started.take(AId).elapsed();
                         out << "#" << AId << (AOk ? " done" : " failed: ") << AError << " in "
                             << ms << " ms, " << stats.take(AId) << Qt::endl;
                     });
    // Both entries go here too, so a replaced transfer leaves nothing behind.
    QObject::connect(&server, &TTftpServer::transferReplaced, &app, [&](quint64 AId) {
        started.remove(AId);
        stats.remove(AId);
        out << "#" << AId << " replaced by a newer request from its client" << Qt::endl;
    });
    // Touches neither hash; the refusal is complete in this one line.
    QObject::connect(&server, &TTftpServer::requestRefused, &app,
                     [&](quint64 AId, const TTftpRequest &AReq, const QString &AReason) {
                         out << "#" << AId << " " << AReq.Peer.toString() << ":" << AReq.PeerPort
                             << " refused " << TftpPrintable(AReq.FileName.toUtf8()) << ": "
                             << AReason << Qt::endl;
                     });
    QObject::connect(&server, &TTftpServer::logMessage, &app,
                     [&](const QString &AText) { out << AText << Qt::endl; });

    // Called after all the connections are made, so that nothing the server reports while starting
    // to listen is missed.
    if (!server.Listen(address, static_cast<quint16>(port), args.at(1))) {
        std::fprintf(stderr, "tftp-serve: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    // Prints the port the server reports, not the one asked for, which matters when 0 was given.
    out << "serving " << args.at(1) << " on " << address.toString() << " port "
        << server.ListenPort() << Qt::endl;
    return app.exec();
}
