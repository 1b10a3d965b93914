/*
 * Turns a row's value style into a palette, derives two bold caption fonts and hands out the
 * grid's pictures by index. The palette and font functions change only a copy of what the caller
 * passes in and keep no state. A picture is drawn when its index is first asked for, gives way to
 * a theme icon for the two module pictures, and then stays in a cache.
 */
#include "grid/uGridLook.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QPalette ValueStylePalette(TValueStyle AStyle, const QPalette &ABase)
{
    QPalette pal = ABase;
    if (AStyle == TValueStyle::Default)
        return pal;
    // Any style other than Wait and NotRead ends up with the failure colour here, so a new style
    // needs its own branch.
    const QColor back = AStyle == TValueStyle::Wait      ? CWaitQueryColor
                        : AStyle == TValueStyle::NotRead ? CNotReadColor
                                                         : CQueryFailureColor;
    // Window shows around the editors, Base inside text fields, Button in drop-downs.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        pal.setColor(role, back);
    // Dark text would read badly on the red; without a colour group, setColor covers disabled and
    // inactive widgets too.
    if (AStyle == TValueStyle::Failure)
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, Qt::white);
    return pal;
}

QFont CatgCaptionFont(const QFont &ABase)
{
    QFont font = ABase;
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

QFont ImpCaptionFont(const QFont &ABase)
{
    QFont font = ABase;
    font.setPointSize(8);
    font.setBold(true);
    return font;
}

namespace {

// The coordinates in DrawPicture are fixed for a square of this size, so changing it alone leaves
// the drawings off centre or cut.
constexpr int CPicSize = 24;

// Our own drawings, so the grid looks right on a machine without an icon theme.
QPixmap DrawPicture(int AiIndex)
{
    QPixmap pix(CPicSize, CPicSize);
    // A new pixmap starts with undefined content, so it is cleared before anything is painted.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x33, 0x55, 0x88);
    switch (AiIndex) {
    case CPicDevRow: // a module: a box with a network socket
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(0xdd, 0xe6, 0xf2));
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.setBrush(ink);
        p.drawRect(QRectF(7, 10, 5, 4));
        p.drawEllipse(QPointF(17, 12), 1.5, 1.5);
        break;
    case CPicDevsRow: // several modules
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(0xdd, 0xe6, 0xf2));
        p.drawRoundedRect(QRectF(7, 3, 14, 9), 2, 2);
        p.drawRoundedRect(QRectF(3, 12, 14, 9), 2, 2);
        break;
    case CPicNotMarked: // an empty check box
    case CPicMarked:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 5, 14, 14));
        if (AiIndex == CPicMarked) {
            QPainterPath tick;
            tick.moveTo(8, 12);
            tick.lineTo(11, 16);
            tick.lineTo(17, 8);
            p.setPen(QPen(QColor(0x10, 0x80, 0x30), 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        break;
    case CPicLastClicked: { // a pointer at the cell last clicked
        QPainterPath arrow;
        arrow.moveTo(6, 6);
        arrow.lineTo(18, 12);
        arrow.lineTo(6, 18);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0x80, 0x10));
        p.drawPath(arrow);
        break;
    }
    default:
        // Indexes without a drawing, such as 2 or CPicNone, give a null pixmap, which GridPicture
        // turns into a null icon.
        return QPixmap();
    }
    return pix;
}

} // namespace

QIcon GridPicture(int AiIndex)
{
    static QHash<int, QIcon> cache;
    const auto it = cache.constFind(AiIndex);
    // Compared by iterator, since a stored null icon is a valid hit too.
    if (it != cache.constEnd())
        return it.value();
    const QPixmap drawn = DrawPicture(AiIndex);
    QIcon icon = drawn.isNull() ? QIcon() : QIcon(drawn);
    // The drawing is the fallback that fromTheme returns when the theme has no such icon.
    if (AiIndex == CPicDevRow)
        icon = QIcon::fromTheme(QStringLiteral("network-wired"), icon);
    else if (AiIndex == CPicDevsRow)
        icon = QIcon::fromTheme(QStringLiteral("network-workgroup"), icon);
    cache.insert(AiIndex, icon);
    return icon;
}
