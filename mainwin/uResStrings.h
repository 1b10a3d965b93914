#pragma once
// Resource strings of the window and its dialogs. The strings of the lower floors are declared
// where they are used (model/uDevice.h, transport/uUdpSvr.h, transport/uUartTrx.h); the group
// table of the localizer (uResStrTable.cpp) lists every one with its Chinese text.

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
VANTA_RESSTR(
    resDevDiffNetwork,
    "The device is not working in the same network with PC, so it is unable to be operated ")
VANTA_RESSTR(resHintLvDevs, "Right click on the device")
VANTA_RESSTR(resNoSelectedHint,
             "Only send instruction to the selected devices,but none is selected now")
VANTA_RESSTR(resParamArea, "Params")
VANTA_RESSTR(resParamArea2, "Params -- Please check the parameters to be exported")
VANTA_RESSTR(resQueryFail, "Query fail")
VANTA_RESSTR(resQuerySuccess, "Query success")
VANTA_RESSTR(resRequestTimedOut, "Request Timed Out")
VANTA_RESSTR(resSetFail, "Set fail")
VANTA_RESSTR(resSetSuccess, "Set success")
