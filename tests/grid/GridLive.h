#pragma once
// A shown grid reading modules that modsim simulates on loopback, and what each module received
// (modsim's log is the wire record).

#include "UdpRig.h"
#include "grid/uParamGrid.h"
#include "log/uRichEditCtrl.h"
#include "store/uDmDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"

#include <memory>

// modsim on a free loopback port, with every datagram it received on its stderr.
inline std::unique_ptr<TChildProcess> StartModSim(quint16 AiPort, int AiCount, const QString &AsDb,
                                                  const QStringList &AExtra, QString *AError)
{
    auto sim = std::make_unique<TChildProcess>();
    QStringList args{QStringLiteral("--port"),   QString::number(AiPort), QStringLiteral("--count"),
                     QString::number(AiCount),   QStringLiteral("--db"),  AsDb,
                     QStringLiteral("--verbose")};
    if (!sim->Start(BinPath(QStringLiteral("modsim")), args + AExtra, QStringLiteral("modules on"),
                    10000, AError))
        return nullptr;
    return sim;
}

// The AT texts module AsIp received, escaped as modsim logs them ("AT+X=1\r\n").
inline QStringList ReceivedBy(TChildProcess &ASim, const QString &AsIp, quint16 AiPort)
{
    QStringList texts;
    const QString sTo = QStringLiteral(" -> %1:%2 \"").arg(AsIp).arg(AiPort);
    for (const QByteArray &line : ASim.Stderr().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const int at = text.indexOf(sTo);
        if (at >= 0 && text.endsWith(QLatin1Char('"')))
            texts << text.mid(at + sTo.size()).chopped(1);
    }
    return texts;
}

// A grid over a network transceiver whose queue moves on replies only (no timer steps, so no
// resends), with the query and save events wired as the window wires them.
struct TLiveGrid
{
    TLiveGrid(quint16 AiPort, const QString &AsDb, TCaptionRule ARule)
        : Rig(AiPort, 3600000, 1), Db(AsDb, QString()),
          Log(&Rig.Probe.sink, QStringLiteral("Main")), Grid(Db, &Log, std::move(ARule))
    {
        Db.DataModuleCreate();
        Grid.SetSend(&Rig.Trx);
        Rig.Trx.RegisterOnRcvQuery(
            [this](TDevice *ADev, TQueryOrder *AOrder) { Grid.OnDevRcvQuery(ADev, AOrder); });
        Rig.Trx.RegisterOnRcvSave(
            [this](TDevice *ADev, TSaveOrder *AOrder) { Grid.OnDevRcvSave(ADev, AOrder); });
    }

    TUdpRig Rig;
    TDmDatabase Db;
    TRichEditCtrl Log;
    TParamGrid Grid;
};
