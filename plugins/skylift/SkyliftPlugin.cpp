/*
 * Registers a factory that makes a TFrmSkylift under the device popup menu service, and withdraws
 * it by the same service and name.
 */
#include "plugins/skylift/SkyliftPlugin.h"

#include "base/uGlobals.h"
#include "plugins/framework/uServiceRegistry.h"
#include "plugins/skylift/uSkylift.h"

namespace {
const QString CServiceName = QStringLiteral("Skylift");
}

void TSkyliftPlugin::Initialize()
{
    PluginRegistry().RegisterForm(CSvcDevPopupMenu, CServiceName, [] { return new TFrmSkylift; });
}

void TSkyliftPlugin::Finalize()
{
    PluginRegistry().Unregister(CSvcDevPopupMenu, CServiceName);
}
