#include "language/uLangFlags.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon LanguageFlag(int AiLocaleId)
{
    const QString path = QStringLiteral(":/flags/_%1.svg").arg(AiLocaleId);
    if (!QFile::exists(path))
        return QIcon();
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QIcon();
    QIcon icon;
    // Rendered here rather than through the SVG icon plug-in, which a machine may lack.
    for (const QSize size : {QSize(24, 16), QSize(48, 32)}) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}
