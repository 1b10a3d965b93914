#pragma once
// The simulator's command line.

#include "SimBehaviour.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

struct SimOptions
{
    QString dbPath;
    int count = 3;
    quint16 port = 48899;
    QString searchWord = QStringLiteral("VANTA-FIND");
    QHostAddress base{QStringLiteral("127.0.0.2")};
    QHostAddress addr; // one module on this address (namespaces, real interfaces)
    bool any = false;  // that module's socket on the wildcard address
    QString version = QStringLiteral("V1.0.0");

    QString serialPath;
    qint32 baud = 115200;
    bool serialCmdMode = false;
    int pauseMs = 0;

    // Ethernet upgrade of the --addr module (needs root: ports 9 and 68, a packet socket).
    bool ethUpgrade = false;
    QString mac;                // that module's MAC instead of the numbered one
    QByteArray fwTag = "VNT1";  // its firmware tag
    QStringList upgradeOptions; // wrong-tag, wrong-mac, silent, lose-reply, slow=MS, loss=PCT
    QString upgradeExpect;      // the fetched image must equal this file from byte 4

    quint64 seed = 1; // of the hostile answering; a fixed default keeps runs repeatable
    QString dumpPath; // the truth dump, written on SIGUSR1 and at the end

    SimBehaviour global;
    QHash<int, QStringList> perModule; // module number -> its options ("silent", "delay=5")
    bool verbose = false;

    // The global behaviour with the module's own options on top.
    SimBehaviour behaviourOf(int number, QString *error) const;
};

// Parses the command line of the running application. Handles --help and --version itself
// (they exit). Returns false with a message for bad input.
bool parseSimOptions(const QStringList &arguments, SimOptions *options, QString *error);
