#pragma once
// Texts of the device list and its menu, translated at run time.

#include "base/uResStr.h"

VANTA_RESSTR(resDevDiffNetwork,
             "The device is not working in the same network with PC, so it is unable to be "
             "operated ")
VANTA_RESSTR(resWebPageNotOpened, "Cannot open %1: no web browser is available")
// Names a screen reader speaks for parts that show no text of their own.
VANTA_RESSTR(resAccFindNext, "Find next")
VANTA_RESSTR(resAccTicked, "Ticked modules")
VANTA_RESSTR(resAccSweepProgress, "Unicast search progress")
