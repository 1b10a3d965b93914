#pragma once
// Texts of the plug-in host, translated at run time.

#include "base/uResStr.h"

VANTA_RESSTR(resPluginChooseModule,
             "read the module it is for, or tick that one module in the device list")
VANTA_RESSTR(resPluginChooseOneModule,
             "%1 modules are ticked: tick only the one it is for, or read that module")
VANTA_RESSTR(resPluginNoSerialModule, "open the serial port and read the module first")
