/*
 * Declares the export and import texts as string objects, each pairing a key with its English
 * text, which the string table and the window then share.
 */
#pragma once
// Texts of export and import that the user reads, translated at run time.

#include "base/uResStr.h"

// Each number fixes which value goes where: 40, 3 and 2 give "40 lines sent to 3 modules, 2
// failed".
VANTA_RESSTR(resImportSent, "%1 lines sent to %2 modules, %3 failed")
VANTA_RESSTR(resImportStoppedAt, "stopped at line %1 of %2: %3")
VANTA_RESSTR(resImportDone, "Import: %1")
VANTA_RESSTR(resImportLineOf, "line %1 of %2")
VANTA_RESSTR(resImportReading, "reading %1%")
VANTA_RESSTR(resImportShowing, "showing %1%")
VANTA_RESSTR(resImportFileLines, "%1 lines (%2)")
VANTA_RESSTR(resImportLargeFile,
             "\"%1\" is %2 MB, much more than a file of commands usually is. Read it anyway?")
VANTA_RESSTR(resImportCloseAsk, "An import is sending line %1 of %2. Stop it and close the window?")
VANTA_RESSTR(resExportedTo, "Exported %1 lines to %2")
VANTA_RESSTR(resExportLeftOut, "Left out of the export, their values were not read: %1")
