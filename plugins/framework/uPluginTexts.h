#pragma once
// The host's interface language for plug-in windows. A plug-in is a library of its own, with its
// own copy of the resource strings, so the host hands its translations over here whenever a
// language is applied, and a plug-in window reads its texts here when it is shown.

#include "base/uResStr.h"
#include "plugins/framework/uVantaPluginExport.h"

#include <QHash>
#include <QString>

// Replaces every translation; an empty table means the built-in English texts.
VANTAPLUGIN_EXPORT void SetPluginTexts(const QHash<QString, QString> &ATexts);
// Back to the design texts, as before any host handed over a language (the host is gone).
VANTAPLUGIN_EXPORT void ClearPluginTexts();
// Whether a host has handed over its language.
VANTAPLUGIN_EXPORT bool PluginTextsSet();
// The translation of ARes, or its built-in English text. Until a host hands over a language
// the window keeps its design text AsDesign, when one is given, as the host's own captions do.
VANTAPLUGIN_EXPORT QString PluginResStr(const TResStr &ARes, const QString &AsDesign = QString());
