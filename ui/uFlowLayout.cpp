/*
 * Places items in rows that wrap at the given width. Measuring and placing share doLayout, so the
 * height heightForWidth reports matches the rows setGeometry makes for that width. The layout owns
 * its items until takeAt hands them out.
 */
#include "ui/uFlowLayout.h"

#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget *AParent, int AiSpacing) : QLayout(AParent), FiSpacing(AiSpacing)
{
    setContentsMargins(2, 2, 2, 2);
}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem *AItem)
{
    FItems.append(AItem);
}

QLayoutItem *TFlowLayout::itemAt(int AIndex) const
{
    // value() gives null past the end, which is how Qt's loops over a layout stop.
    return FItems.value(AIndex);
}

QLayoutItem *TFlowLayout::takeAt(int AIndex)
{
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.takeAt(AIndex) : nullptr;
}

int TFlowLayout::heightForWidth(int AiWidth) const
{
    return doLayout(QRect(0, 0, AiWidth, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : FItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    return minimumSize();
}

void TFlowLayout::setGeometry(const QRect &ARect)
{
    QLayout::setGeometry(ARect);
    doLayout(ARect, true);
}

int TFlowLayout::doLayout(const QRect &ARect, bool AbApply) const
{
    const QMargins m = contentsMargins();
    const QRect area = ARect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // With width 100, margins 2 and spacing 4, items 40 wide start at 2 and 46; the third
        // would run from 90 to 130, past 98, and wraps. The lineHeight test keeps an item wider
        // than the area from leaving an empty row above it.
        if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + FiSpacing;
            lineHeight = 0;
        }
        if (AbApply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + FiSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - ARect.y() + m.bottom();
}
