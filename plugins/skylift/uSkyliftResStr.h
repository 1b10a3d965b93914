/*
 * Defines the window's English texts; uSkylift.cpp passes each constant to PluginResStr beside a
 * Chinese text.
 */
#pragma once
// Texts of the Wi-Fi upgrade window; the host's language table carries their translations.

#include "base/uResStr.h"

// resSkyNote1 and resSkyNote2 are one sentence split over two log lines, and resSkyStep2 quotes
// the caption in resSkyStartUp, so change each pair together.
VANTA_RESSTR(resCptWifiFwUp, "Wi-Fi firmware upgrade")
VANTA_RESSTR(resCptSkyChooseFile, "Firmware:")
VANTA_RESSTR(resCptSkyChooseTitle, "Choose the firmware")
VANTA_RESSTR(resSkyNote1, " Note: do the following within 30 seconds of finding the module,")
VANTA_RESSTR(resSkyNote2, " otherwise close the window and search again!")
VANTA_RESSTR(resSkyStep1, " 1. Choose the firmware file")
VANTA_RESSTR(resSkyStep2, " 2. Click \"Start upgrade\"")
VANTA_RESSTR(resSkyUpSuccess, "Upgrade succeeded")
VANTA_RESSTR(resSkyUpFailure, "Upgrade failed")
VANTA_RESSTR(resSkyTimeout, "Timeout: search the module again and upgrade it")
VANTA_RESSTR(resSkyPlsWait, "Please wait patiently...")
VANTA_RESSTR(resSkyStartUp, "Start upgrade")
