#pragma once
// Program-wide switches and constants shared by several subsystems.

#include <QString>

// Switches: one copy for the whole program.
extern bool GShowStream;        // raw traffic lines appear in the log
extern bool GWaitModuleRespond; // replies are matched to the waiting head order
extern bool GDebugMode;         // traffic is also logged as hexadecimal bytes
extern int GSendIntervalMs;     // wait after a send, set when the transport is chosen
extern QString GCompanyShortName;
extern QString GProductName;

// Constants.
inline const QString CBroadcastIp = QStringLiteral("255.255.255.255");
inline const QString CSvcUartFwUp = QStringLiteral("/Services/Forms/Uart/FwUp");
inline const QString CSvcDevPopupMenu = QStringLiteral("/Services/Form/DevPopupMenu");
inline const QString CSvcDevParamToolBar = QStringLiteral("/Services/Form/DevParamToolBar");
constexpr int CDefUartIntervalMs = 1200;
constexpr int CDefUdpIntervalMs = 2000;
constexpr int CDefMaxReSendNum = 3;
inline const QString CDbFileName = QStringLiteral("data.db");
inline const QString COldDbFileName = QStringLiteral("Corvane.db");
// The keyword our modules answer to in the network search; a setting ("Word" in "Search").
// Written in capitals: the network transceiver's own word is this one in capitals, and the
// settings' default must not differ from it.
inline const QString CDefSearchWord = QStringLiteral("VANTA-FIND");
constexpr quint16 CDefSearchPort = 48899;
