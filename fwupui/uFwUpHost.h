#pragma once
// What the main window keeps of the Ethernet upgrade: the one upgrade server of the run,
// created on first use with its log on the window's log, and the dialogs it opens on it.

#include "fwup/uObservers.h"

#include <QString>
#include <memory>

class QWidget;
class TDevice;
class TFrmDevFwUp;
class TLogSink;

class TFwUpHost
{
public:
    // ALog: where the server writes (the window's log); it must outlive this object.
    explicit TFwUpHost(TLogSink *ALog);
    ~TFwUpHost();

    // The server, created and given its log console on the first call.
    std::shared_ptr<ISubject_FwUp> GetFwUpSubject();
    // A dialog for a module of the device list: its MAC, its address as it answered the
    // search, the local address and binding index that heard it.
    TFrmDevFwUp *OpenForDevice(QWidget *AOwner, const TDevice &ADev);
    // A dialog for typing MAC and address by hand (sends through every adapter).
    TFrmDevFwUp *OpenByHand(QWidget *AOwner);

private:
    TLogSink *FLog;
    std::shared_ptr<ISubject_FwUp> FISubject_FwUp;
};
