#pragma once
// What the transceivers tell in the log when they refuse to send, translated at run time.

#include "base/uResStr.h"

VANTA_RESSTR(resNotSentTo, "Not sent to %1: %2")
VANTA_RESSTR(resTheModule, "the module")
