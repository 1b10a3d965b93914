#include "ui/uIcons.h"

// Outside any namespace, as the resource macro needs.
static void InitResources()
{
    Q_INIT_RESOURCE(vanta);
}

void InitVantaIcons()
{
    // The pictures live in a static library, whose resource registration the linker would
    // otherwise drop.
    static const bool done = (InitResources(), true);
    Q_UNUSED(done)
}

QIcon OwnIcon(const QString &AsOwnName)
{
    return QIcon(QStringLiteral(":/vanta/icons/%1.svg").arg(AsOwnName));
}

QIcon VantaIcon(const QString &AsThemeName, const QString &AsOwnName)
{
    return QIcon::fromTheme(AsThemeName, OwnIcon(AsOwnName));
}
