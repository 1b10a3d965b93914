#pragma once
// Resource strings of the window's captions. Others are declared where they are used (the
// device registry, the transports, the device list, the grid); the group table of the localizer
// (uResStrTable.cpp) lists every one with its Chinese text.

#include "base/uResStr.h"

VANTA_RESSTR(resCptActionEnCfg, "Enter Cfg Mode")
VANTA_RESSTR(resCptActionEntm, "Exit Cfg Mode")
VANTA_RESSTR(resCptActionExport, "Export")
VANTA_RESSTR(resCptActionFwUp, "Fw Update")
VANTA_RESSTR(resCptActionImport, "Import")
VANTA_RESSTR(resCptActionLoadFile, "Execute import")
VANTA_RESSTR(resCptActionSaveFile, "Execute export")
VANTA_RESSTR(resCptActionSearch, "Search Dev")
VANTA_RESSTR(resCptActionSend, "Send(Ctrl+Enter)")
VANTA_RESSTR(resCptActionUartClose, "Close Serial")
VANTA_RESSTR(resCptActionUartOpen, "Open Serial")
VANTA_RESSTR(resCptActionUartQuery, "Query Params")
VANTA_RESSTR(resCptActionUseUart, "By UART")
VANTA_RESSTR(resCptActionUseUdp, "By UDP")
VANTA_RESSTR(resCptAutoSingle, "Auto Select Single")
VANTA_RESSTR(resCptClear, "Clear")
VANTA_RESSTR(resCptClearLvDevs, "Clear List")
VANTA_RESSTR(resCptcxGroupBoxDevs, "Device List")
VANTA_RESSTR(resCptdxBarLargeButtonLang, "Language")
VANTA_RESSTR(resCptExportFile, "Specify file name:")
VANTA_RESSTR(resCptImportFile, "Select the import file:")
VANTA_RESSTR(resCptLvDevIP, "IP")
VANTA_RESSTR(resCptLvDevMAC, "MAC")
VANTA_RESSTR(resCptLvDevName, "Name")
VANTA_RESSTR(resCptLvDevSel, "Sel")
VANTA_RESSTR(resCptLvDevVer, "Ver")
VANTA_RESSTR(resCptSelectAll, "Select All")
VANTA_RESSTR(resCptSelectInvert, "Invert")
VANTA_RESSTR(resHintLvDevs, "Right click on the device")
