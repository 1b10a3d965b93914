#pragma once
// Why a typed address or range is refused, translated at run time (the search field's tool tip,
// the search error box and the address book show these).

#include "base/uResStr.h"

VANTA_RESSTR(resAddrEntryWhy, "\"%1\": %2")
VANTA_RESSTR(resAddrForms, "write an address (172.16.5.9), a CIDR range (10.20.0.0/16) or a "
                           "range (192.168.7.10-40, 10.0.0.250-10.0.1.5)")
VANTA_RESSTR(resAddrNone, "no address; %1")
VANTA_RESSTR(resAddrNoneGiven, "no address given; %1")
VANTA_RESSTR(resAddrLeadingZero, "leading zero in \"%1\"; write %2")
VANTA_RESSTR(resAddrNotDotted, "\"%1\" is no address a.b.c.d")
VANTA_RESSTR(resAddrCidrOrRange, "a range is either CIDR or from-to; %1")
VANTA_RESSTR(resAddrPrefix, "the prefix after / must be 0..32")
VANTA_RESSTR(resAddrPrefixTooLarge, "/%1 holds %2 addresses; one search covers a /8 at most")
VANTA_RESSTR(resAddrEndNumber, "the end \"%1\" must be a number 0..255")
VANTA_RESSTR(resAddrBackwards, "the range runs backwards")
VANTA_RESSTR(resAddrRangeTooLarge, "%1 addresses; one search covers a /8 at most")
VANTA_RESSTR(resAddrZeroNet, "0.x.x.x is no address a module can have")
VANTA_RESSTR(resAddrMulticast, "%1 is a multicast address")
VANTA_RESSTR(resAddrBroadcast, "255.255.255.255 is the broadcast (use the normal search)")
VANTA_RESSTR(resAddrReserved, "%1 is a reserved address")
VANTA_RESSTR(resAddrTogether, "\"%1\": together %2 addresses; one search covers %3 at most")
