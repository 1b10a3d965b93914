#pragma once
// Texts of the Wi-Fi setup window; the host's language table carries their translations.

#include "base/uResStr.h"

VANTA_RESSTR(resCptLinkwell, "Wi-Fi setup")
VANTA_RESSTR(resCptLwSearch, "Search")
VANTA_RESSTR(resCptLwSearchRouters, "Search routers")
VANTA_RESSTR(resCptLwModeGroup, "Operation mode")
VANTA_RESSTR(resCptLwMode, "Mode:")
VANTA_RESSTR(resCptLwNoKey, "[not encrypted]")
VANTA_RESSTR(resCptLwShowKey, "Show the key")
VANTA_RESSTR(resCptLwSend, "Send")
VANTA_RESSTR(resCptLwSignal, "Signal")
VANTA_RESSTR(resCptLwSecurity, "Security")
VANTA_RESSTR(resCptLwRestart, "Restart")
