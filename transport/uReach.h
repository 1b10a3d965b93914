#pragma once
// Whether a module can reach a server of ours: the module is told to connect to the server's
// address, so that address must be a real local one, and the module must be in that address's
// subnet or the route to the module must leave from it (then the module's way back is the
// same one).

#include <QString>

// Empty when a module at AsModuleIp can reach a server listening on AsServerIp; else why not,
// in a few words.
QString WhyServerUnreachable(const QString &AsServerIp, const QString &AsModuleIp);
