/*
 * Holds the texts that the address book hands out as reasons, fetched through GetResStr and filled
 * with arg where they have numbered places.
 */
#pragma once
// Why the address book refused a line, a file or a search, translated at run time.

#include "base/uResStr.h"

// QString::arg fills the lowest number first, so the numbers must follow the order of the callers'
// arguments: resBookTooLarge takes file, size, then limit. A translation may move the places but
// must keep their numbers.
VANTA_RESSTR(resBookQuoteOpen, "a double quote is not closed")
VANTA_RESSTR(resBookAfterQuote, "text after a closing double quote")
VANTA_RESSTR(resBookQuoteInside, "a double quote inside a field (quote the whole field)")
VANTA_RESSTR(resBookCannotWrite, "cannot write %1: %2")
VANTA_RESSTR(resBookCannotRead, "cannot read %1: %2")
VANTA_RESSTR(resBookIsFolder, "%1 is a folder, not an address book")
VANTA_RESSTR(resBookTooLarge, "%1 has %2 bytes; an address book has at most %3")
VANTA_RESSTR(resBookNotUtf8, "%1 is no UTF-8 text; save it as UTF-8 (it is left as it is)")
VANTA_RESSTR(resBookLine, "line %1: %2")
VANTA_RESSTR(resBookNoEntryAt, "no entry %1")
VANTA_RESSTR(resBookEmpty, "the address book has no entry")
VANTA_RESSTR(resBookGroupEmpty, "no entry in group \"%1\"")
VANTA_RESSTR(resBookNotOverwritten, "%1 could not be read; it is not overwritten (save the book "
                                    "under another name, or repair the file)")
VANTA_RESSTR(resBookFields,
             "%1 fields; an entry is ADDRESSES[, NAME[, GROUP]] (quote a name with a comma)")
