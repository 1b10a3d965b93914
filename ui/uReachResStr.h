#pragma once
// Texts of reaching modules beyond the PC's own networks in the window: the ranges and rate of
// the search drop-down, the address book, the sweep's progress and Stop, the conflict tool tips
// of the device list, and the Ethernet upgrade's word about a module behind a router.

#include "base/uResStr.h"

// The search drop-down
VANTA_RESSTR(resCptSearchRanges, "Addresses")
VANTA_RESSTR(resHintSearchRanges, "10.20.0.0/16, 192.168.7.10-40, 172.16.5.9")
VANTA_RESSTR(resCptSearchRate, "Rate (/s)")
VANTA_RESSTR(resCptSendInterval, "Send interval (ms)")
VANTA_RESSTR(resCptResendCount, "Resends")
VANTA_RESSTR(resCptAddrBookOpen, "Address book ...")
VANTA_RESSTR(resSearchBadRange, "The addresses to search are not valid: %1")
// The address book
VANTA_RESSTR(resCptAddrBook, "Address book")
VANTA_RESSTR(resCptAddrBookAddresses, "Addresses")
VANTA_RESSTR(resCptAddrBookName, "Name")
VANTA_RESSTR(resCptAddrBookGroup, "Group")
VANTA_RESSTR(resCptAddrBookAdd, "Add")
VANTA_RESSTR(resCptAddrBookReplace, "Change")
VANTA_RESSTR(resCptAddrBookRemove, "Remove")
VANTA_RESSTR(resCptAddrBookImport, "Import ...")
VANTA_RESSTR(resCptAddrBookExport, "Export ...")
VANTA_RESSTR(resCptAddrBookTickGroup, "Tick group")
VANTA_RESSTR(resCptAddrBookAllGroups, "(all)")
VANTA_RESSTR(resCptAddrBookSearch, "Search ticked")
VANTA_RESSTR(resCptAddrBookClose, "Close")
VANTA_RESSTR(resAddrBookNothingTicked, "Tick the entries to search first")
VANTA_RESSTR(resAddrBookKeptLines, "Lines kept as they are (not entries): %1")
VANTA_RESSTR(resAddrBookImported, "%1 entries imported")
VANTA_RESSTR(resAddrBookNotSaved, "The address book was not saved: %1")
VANTA_RESSTR(resAddrBookNotRead, "The address book cannot be read: %1")
// The sweep
VANTA_RESSTR(resCptStopSweep, "Stop")
VANTA_RESSTR(resHintStopSweep, "Stop the search by address (Esc)")
VANTA_RESSTR(resSweepProgress, "%v of %m addresses")
VANTA_RESSTR(resSweepNotStarted, "The search by address did not start: %1")
// Conflicts in the device list
VANTA_RESSTR(resConflictIp, "Same IP address as the module with MAC %1")
VANTA_RESSTR(resAddressNotOwn, "Nothing was sent to %1 (%2). Give one of the modules another "
                               "address, or search again.")
VANTA_RESSTR(resRowStale, "Not heard in the latest search: its address may belong to another "
                          "module now")
VANTA_RESSTR(resConflictMac, "Same MAC as the module at %1")
VANTA_RESSTR(resConflictSource,
             "The answer came from %1, not from the address the module reports: behind NAT, or "
             "a misconfigured module")
VANTA_RESSTR(resConflictPaths, "Heard through %1 paths:")
VANTA_RESSTR(resConflictPathUsed, "(used for commands)")
VANTA_RESSTR(resFoundIn, "Found in %1")
// The Ethernet upgrade
VANTA_RESSTR(resFwUpOtherSubnet,
             "The module %1 is in another network than %2 (behind a router): the Ethernet "
             "upgrade works only on the PC's own segment. Upgrade it from a PC on its network.")
