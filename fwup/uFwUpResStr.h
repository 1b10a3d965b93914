/*
 * Defines the upgrade's user-visible texts as named resources, which callers fetch with GetResStr
 * and complete with QString::arg where a text has %1 or %2.
 */
#pragma once
// Texts of the Ethernet upgrade shown to the user.

#include "base/uResStr.h"

// The markers are an agreement with the callers, so a reworded text must keep them. TFwUpSvr fills
// resFwUpPortDenied with the port alone, and resFwUpPortFailed with the port and then the system's
// error: for port 69 it reads "Port 69 cannot be opened: " and the error text. The first four
// texts are pieces of log lines: after the peer's address and port comes either resRequestFile
// with the file name, or resFwUp with resSuccess or resFailure, as in "firmware upgrade success".
VANTA_RESSTR(resRequestFile, "Request file")
VANTA_RESSTR(resFwUp, "firmware upgrade")
VANTA_RESSTR(resSuccess, "success")
VANTA_RESSTR(resFailure, "failure")
VANTA_RESSTR(resFwUpPortDenied,
             "Port %1 is reserved for privileged programs. Allow it with "
             "\"setcap cap_net_bind_service=+ep\" on Vanta, or run Vanta as root.")
VANTA_RESSTR(resFwUpPortFailed, "Port %1 cannot be opened: %2")
VANTA_RESSTR(resFwUpNoAddress, "No local IPv4 address: the upgrade server listens on every address")

VANTA_RESSTR(resCptFwForm, "Firmware upgrade")
VANTA_RESSTR(resCptcxLabelDevMac, "Device MAC:")
VANTA_RESSTR(resCptcxLabelDevIp, "Device IP:")
VANTA_RESSTR(resCptcxLabelLoIp, "Local IP")
VANTA_RESSTR(resCptcxLabelFile, "Firmware:")
VANTA_RESSTR(resCptcxCheckBoxNoChkMac, "Do not veify MAC")
VANTA_RESSTR(resCptcxButtonStartUp, "Start upgrade")
VANTA_RESSTR(resFwUp1EnterState, "1. Enter upgrade state")
VANTA_RESSTR(resFwUp2VerifyInfo, "2. Verify upgrade info")
VANTA_RESSTR(resFwUp3TransferFile, "3. Transfer the file")
VANTA_RESSTR(resMacNotMatch, "MAC does not match")
VANTA_RESSTR(resFwTagNotMatch, "Firmware does not match")
VANTA_RESSTR(resPlsWait, "Please wait patiently...")
VANTA_RESSTR(resPlsWaitMoment, "Please wait a moment")
VANTA_RESSTR(resOutTime, "Timeout")
VANTA_RESSTR(resSpecifyCorrectFile, "Please specify correct file")
VANTA_RESSTR(resFwUpNoFile, "Choose the firmware file")
VANTA_RESSTR(resFwUpFileMissing, "File not found: %1")
VANTA_RESSTR(resFwUpFileTooSmall,
             "The file has %1 bytes: a firmware file begins with its 4-byte tag")
VANTA_RESSTR(resFwUpBadMac, "The MAC must be 12 hexadecimal digits")
VANTA_RESSTR(resFwUpBadIp,
             "\"%1\" is not an IPv4 address in plain dotted form (four numbers 0 to 255, "
             "no leading zeros)")
VANTA_RESSTR(resFwUpDevBusy, "An upgrade of %1 is already open")
VANTA_RESSTR(resFwUpStillSending,
             "The file is still being sent to %1: start again when that transfer has ended")
VANTA_RESSTR(resFwUpSvrFailed, "The upgrade server could not start: the log says why")
