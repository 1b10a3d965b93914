// A library that carries our plug-in metadata but whose root object is no plug-in of ours: the
// host loads it (its code runs) and must then refuse it, saying so.

#include "plugins/framework/uPluginIntf.h"

#include <QObject>

class TWrongRoot : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VantaPlugin_iid)
};

#include "WrongRoot.moc"
