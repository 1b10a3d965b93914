/*
 * Registers the window's factory as a form service in Initialize and removes it by the same path
 * and name in Finalize, so no window is made until the service is asked for one.
 */
#include "plugins/linkwell/LinkwellPlugin.h"

#include "base/uGlobals.h"
#include "plugins/framework/uServiceRegistry.h"
#include "plugins/linkwell/uLinkwell.h"

namespace {
const QString CServiceName = QStringLiteral("Linkwell");
}

void TLinkwellPlugin::Initialize()
{
    PluginRegistry().RegisterForm(CSvcDevParamToolBar, CServiceName,
                                  [] { return new TFrmLinkwell; });
}

void TLinkwellPlugin::Finalize()
{
    PluginRegistry().Unregister(CSvcDevParamToolBar, CServiceName);
}
