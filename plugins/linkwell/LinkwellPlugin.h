#pragma once
// The Linkwell plug-in: its window as a form service on the quick-action tool bar.

#include "plugins/framework/uPluginIntf.h"

#include <QObject>

class TLinkwellPlugin : public QObject, public IVantaPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VantaPlugin_iid FILE "Linkwell.json")
    Q_INTERFACES(IVantaPlugin)
public:
    void Initialize() override;
    void Finalize() override;
};
