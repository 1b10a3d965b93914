/*
 * Defines the program-wide switches once, with the values they start from.
 */
#include "base/uGlobals.h"

bool GShowStream = true;
bool GWaitModuleRespond = true;
bool GDebugMode = false;
int GSendIntervalMs = 2000;
QString GCompanyShortName = QStringLiteral("Orbrix");
QString GProductName = QStringLiteral("WIFI");
