/*
 * Creates the upgrade server on first demand and gives the same one to every dialog opened here,
 * whether filled from a device or left empty.
 */
#include "fwupui/uFwUpHost.h"

#include "fwup/uFwUpSvr.h"
#include "fwupui/uDevFwUp.h"
#include "model/uDevice.h"

TFwUpHost::TFwUpHost(TLogSink *ALog) : FLog(ALog) {}

TFwUpHost::~TFwUpHost() = default;

std::shared_ptr<ISubject_FwUp> TFwUpHost::GetFwUpSubject()
{
    if (!FISubject_FwUp) {
        FISubject_FwUp = std::make_shared<TFwUpSvr>();
        // Attached once, at creation; with a null FLog the server gets no log.
        if (FLog)
            FISubject_FwUp->CreatLogCtrl(FLog);
    }
    return FISubject_FwUp;
}

TFrmDevFwUp *TFwUpHost::OpenForDevice(QWidget *AOwner, const TDevice &ADev)
{
    return TFrmDevFwUp::Open(AOwner, GetFwUpSubject(), ADev.DsMac(), ADev.BindPeerIP(),
                             ADev.BindIP(), ADev.BindIndex());
}

TFrmDevFwUp *TFwUpHost::OpenByHand(QWidget *AOwner)
{
    return TFrmDevFwUp::Open(AOwner, GetFwUpSubject());
}
