#pragma once
// Symbols of the plug-in framework library, seen by the host and by every plug-in.

#include <QtGlobal>

#if defined(VANTAPLUGIN_LIBRARY)
#define VANTAPLUGIN_EXPORT Q_DECL_EXPORT
#else
#define VANTAPLUGIN_EXPORT Q_DECL_IMPORT
#endif
