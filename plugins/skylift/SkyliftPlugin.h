#pragma once
// The Skylift plug-in: its window as a form service in the device menu.

#include "plugins/framework/uPluginIntf.h"

#include <QObject>

class TSkyliftPlugin : public QObject, public IVantaPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VantaPlugin_iid FILE "Skylift.json")
    Q_INTERFACES(IVantaPlugin)
public:
    void Initialize() override;
    void Finalize() override;
};
