#pragma once
// Texts of the parameter grid, the quick-action bar and the save outcome lines, translated at
// run time.

#include "base/uResStr.h"
#include "model/uModelResStr.h"

VANTA_RESSTR(resQueryFail, "Query fail")
VANTA_RESSTR(resQuerySuccess, "Query success")
VANTA_RESSTR(resRequestTimedOut, "Request Timed Out")
VANTA_RESSTR(resSetFail, "Set fail")
VANTA_RESSTR(resSetSuccess, "Set success")
VANTA_RESSTR(resNoSelectedHint,
             "Only send instruction to the selected devices,but none is selected now")
VANTA_RESSTR(resNotRead, "not read")
VANTA_RESSTR(resValueNotSent, "%1: \"%2\" not sent (%3); the field shows the module's value again")
VANTA_RESSTR(resParamArea, "Params")
VANTA_RESSTR(resParamArea2, "Params -- Please check the parameters to be exported")
VANTA_RESSTR(resAskRestartDevs, "Restart %1 modules?")
VANTA_RESSTR(resAskFactoryDevs, "Restore the factory defaults of %1 modules?")
// The grid's two columns, for screen readers (the header is not shown).
VANTA_RESSTR(resAccGridCaption, "Parameter")
VANTA_RESSTR(resAccGridValue, "Value")
