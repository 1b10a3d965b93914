#pragma once
// The program's switches that a transceiver acts on. Whoever creates or configures a
// transceiver (the main window, vanta-cli) hands them in; the transports never read the
// program-wide switches themselves.

#include "base/uGlobals.h"

#include <QString>

struct TTrxSettings
{
    QString sSearchWord = CDefSearchWord; // until SetTrxParam gives the user's word
    bool bDebugMode = false;              // traffic is also logged as hexadecimal bytes
    bool bShowStream = true;              // traffic lines appear in the log at all
};
