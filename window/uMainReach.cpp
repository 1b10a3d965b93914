/*
 * Runs a search in two stages: the transport's own search, then a sweep of single addresses if
 * there are any. Search checks all addresses before it sends, and the sweep reports its progress
 * to the device list's sweep bar. The sweep object is kept between searches and belongs to one
 * transceiver, so TransportChanged has to be called whenever that is replaced.
 */
#include "window/uMainReach.h"

#include "devices/uDevList.h"
#include "devices/uSearchSettings.h"
#include "devices/uSweepBar.h"
#include "log/uRichEditCtrl.h"
#include "transport/uUdpTrx.h"
#include "transport/uUnicastSweep.h"
#include "ui/uDialogs.h"
#include "ui/uReachResStr.h"
#include "window/uTransportHost.h"

TMainReach::TMainReach(TTransportHost *ATransport, TSearchSettings *ASearch, TDevListPane *ADevList,
                       QWidget *AWindow)
    : QObject(AWindow), FTransport(ATransport), FSearch(ASearch), FDevList(ADevList),
      FWindow(AWindow)
{
    connect(FDevList->SweepBar(), &TSweepBar::stopRequested, this, &TMainReach::StopSweep);
    connect(FSearch, &TSearchSettings::rateChanged, this, [this](int AiRate) {
        if (FSweep)
            FSweep->setRate(AiRate);
    });
    connect(FSearch, &TSearchSettings::sweepRequested, this,
            [this](const TAddressTargets &ATargets) { Search(ATargets); });
}

TMainReach::~TMainReach()
{
    // Without a word in the log: the window is going.
    delete FSweep;
}

bool TMainReach::SweepRunning() const
{
    return FSweep && FSweep->Running();
}

bool TMainReach::Search(const TAddressTargets &AExtra)
{
    ISend *send = FTransport ? FTransport->Current() : nullptr;
    if (send == nullptr)
        return false;
    // Over a serial transport this stays null and no targets are collected, so the search ends
    // after send->Search().
    TUdpTrx *udp = FTransport->IsNetwork() ? FTransport->Udp() : nullptr;
    TAddressTargets targets;
    if (udp != nullptr) {
        QString why;
        bool good = FSearch->TypedTargets(targets, why);
        // Once one range fails, Add is no longer called, so the message names the first reason.
        for (const TAddressRange &range : AExtra.Ranges())
            good = good && targets.Add(range, why);
        if (!good) {
            TDialogs::Message(FWindow, QMessageBox::Warning, QString(),
                              GetResStr(resSearchBadRange).arg(why));
            return false;
        }
    }
    send->Search();
    if (targets.IsEmpty())
        return true;
    StopSweep();
    // The guarded FSweepTrx turns null when its transceiver is destroyed, which also leads here. A
    // sweep that is reused keeps its connections; connecting again would deliver each signal
    // twice.
    if (FSweepTrx != udp) {
        delete FSweep;
        FSweep = new TUnicastSweep(udp, this);
        FSweepTrx = udp;
        connect(FSweep, &TUnicastSweep::progress, FDevList->SweepBar(), &TSweepBar::Progress);
        connect(FSweep, &TUnicastSweep::finished, this, &TMainReach::OnFinished);
    }
    FSweep->setRate(FSearch->Rate());
    QString why;
    if (!FSweep->Start(targets, why)) {
        if (TRichEditCtrl *log = udp->UdpSvr()->LogCtrl())
            log->AddWarn(GetResStr(resSweepNotStarted).arg(why));
        // Still true, because the search itself has already gone out.
        return true;
    }
    FDevList->SweepBar()->Begin(targets.Count());
    return true;
}

void TMainReach::StopSweep()
{
    if (SweepRunning())
        FSweep->Stop();
}

void TMainReach::OnFinished(const TSweepSummary &)
{
    // The sweep's own summary line is in the log already (sent, found, not reachable).
    FDevList->SweepBar()->End();
}

void TMainReach::TransportChanged(bool AbNetwork)
{
    StopSweep();
    // Deleting clears the guarded pointer too, so the next Search with targets builds a new sweep.
    delete FSweep;
    FSweepTrx = nullptr;
    FDevList->SweepBar()->End();
    if (!AbNetwork)
        return;
    if (TTrx *trx = FTransport->CurrentTrx())
        trx->RegisterOnDevChanged([this](TDevice *ADev) { FDevList->OnDevChanged(ADev); });
}
