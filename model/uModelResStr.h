#pragma once
// Why a command or a module cannot be sent to, translated at run time.

#include "base/uResStr.h"

VANTA_RESSTR(resCharsNotCarried, "characters the module cannot take: %1")
VANTA_RESSTR(resLineBreakInCmd, "a line break inside the command")
VANTA_RESSTR(resWhyIpShared, "IP conflict: %1 is also the address of %2")
VANTA_RESSTR(resWhyAddressTaken, "address taken: %1 answers as %2 since the latest search")
