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
// Named apart from the Wi-Fi upgrade of the plug-in; both sit in the device menu.
VANTA_RESSTR(resCptEthFwUp, "Ethernet firmware upgrade")
VANTA_RESSTR(resCptLvWeb, "Open web page")
VANTA_RESSTR(resCptLvDevOper, "Action")
VANTA_RESSTR(resCptFindDevice, "Find device ...")
VANTA_RESSTR(resCptSearchSettings, "Search settings")
VANTA_RESSTR(resCptSearchWord, "Search word")
VANTA_RESSTR(resCptSearchPort, "Port")
VANTA_RESSTR(resCptSerialSettings, "Serial settings")
VANTA_RESSTR(resCptSerialPort, "Serial port")
VANTA_RESSTR(resCptSerialBaud, "Baud rate")
VANTA_RESSTR(resCptSerialParity, "Parity")
VANTA_RESSTR(resCptSerialByteSize, "Data bits")
VANTA_RESSTR(resCptSerialStopBits, "Stop bits")
VANTA_RESSTR(resCptSerialFc, "Flow control")
VANTA_RESSTR(resCptInspector, "Properties")
VANTA_RESSTR(resCptLog, "LOG")
VANTA_RESSTR(resAccInspFilter, "Find component")
VANTA_RESSTR(resAccInspList, "Components")
VANTA_RESSTR(resCptStopImport, "Stop")
// The menu bar; "&" marks the letter that opens or chooses the entry with the keyboard.
VANTA_RESSTR(resCptMenuFile, "&File")
VANTA_RESSTR(resCptMenuDevice, "&Device")
VANTA_RESSTR(resCptMenuView, "&View")
VANTA_RESSTR(resCptMenuLanguage, "&Language")
VANTA_RESSTR(resCptMenuHelp, "&Help")
VANTA_RESSTR(resCptMenuFind, "&Find device")
// The empty window until the first search.
VANTA_RESSTR(resHintStartSearch, "Press Search (F5) to find modules")
VANTA_RESSTR(resCptMenuSearchSettings, "Search &settings...")
VANTA_RESSTR(resCptMenuSerialSettings, "Se&rial settings...")
VANTA_RESSTR(resCptMenuQuit, "&Quit")
VANTA_RESSTR(resCptMenuAbout, "&About")
// One line per key in the about box; "; " parts the lines (a text of the language file is one
// line).
VANTA_RESSTR(resAboutKeys, "F5: search for modules; Ctrl+F: find a module in the list; "
                           "Ctrl+Enter: send the text below the log; Ctrl+J: the jobs pane; "
                           "Alt: the menu bar")
