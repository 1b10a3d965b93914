#pragma once
// Values that name one module and that two modules must never share: its name (MID) and a
// static address of its station side (WANN=STATIC,<ip>,...). Sent to several modules at once,
// such a value is almost always a mistake that only shows once the modules are back on the
// network, clashing.

#include "jobs/uSettingsFile.h"

#include <QString>
#include <vector>

// The command line's way past the guard, said with each refusal.
inline QString CliAllowSameHint()
{
    return QStringLiteral("--allow-same sends it anyway");
}

// Why ASettings may not go to AiModules modules as they are (naming the command and the
// count, then AsHow in brackets, when given); empty when they may.
QString SameForSeveral(const std::vector<TJobSetting> &ASettings, size_t AiModules,
                       const QString &AsHow = CliAllowSameHint());
// The same when each module gets its own settings (a sheet): one static address or one name in
// the settings of several modules is refused just as well.
QString SameAcrossModules(const std::vector<std::vector<TJobSetting>> &AModuleSettings,
                          const QString &AsHow = CliAllowSameHint());
