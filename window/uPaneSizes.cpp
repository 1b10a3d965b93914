#include "window/uPaneSizes.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <algorithm>

namespace {
// The designed widths, for a window of about 1450 px and more.
constexpr int CListWidth = 408;
constexpr int CParamsWidth = 600;
constexpr int CLogWidth = 440;
constexpr int CDesignedTotal = CListWidth + CParamsWidth + CLogWidth;
} // namespace

TPaneSizes::TPaneSizes(QSplitter *ASplitter, std::function<int()> AListNeeds)
    : QObject(ASplitter), FSplitter(ASplitter), FListNeeds(std::move(AListNeeds))
{
    FSplitter->installEventFilter(this);
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { FbByRule = false; });
}

QList<int> TPaneSizes::Widths(int AiTotal, int AiListNeeds, bool AbListShown)
{
    const int total = std::max(AiTotal, 0);
    int list = 0;
    if (AbListShown) {
        // Shrinks with the window down to what its columns need, but takes never more than half
        // the window.
        const int scaled = std::min(CListWidth * total / CDesignedTotal, CListWidth);
        list = std::min(std::max(scaled, AiListNeeds), total / 2);
    }
    const int rest = total - list;
    const int designedRest = CParamsWidth + CLogWidth;
    const int log = rest >= designedRest ? CLogWidth : rest * CLogWidth / designedRest;
    return {list, rest - log, log};
}

void TPaneSizes::Apply()
{
    if (FSplitter->count() != 3)
        return;
    int handles = 0;
    for (int i = 1; i < FSplitter->count(); ++i)
        handles += FSplitter->handle(i)->isVisibleTo(FSplitter) ? FSplitter->handleWidth() : 0;
    const bool listShown = !FSplitter->widget(0)->isHidden();
    const QList<int> widths = Widths(FSplitter->width() - handles, FListNeeds(), listShown);
    // Nothing to do when the panes are as asked, or as the splitter made of the same request
    // last time (a pane that needs more than the rule gives): asking again would change nothing.
    const QList<int> now = FSplitter->sizes();
    if (widths == now || (widths == FLastAsked && now == FLastGot))
        return;
    FSplitter->setSizes(widths);
    FLastAsked = widths;
    FLastGot = FSplitter->sizes();
}

bool TPaneSizes::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Before the splitter's own handling of the resize, which then keeps these widths.
    if (AWatched == FSplitter && AEvent->type() == QEvent::Resize && FbByRule)
        Apply();
    // A pane whose least width changed (a panel in it opened or closed) took or gave room: once
    // it has settled, the panes go back to the rule, so room a closed panel took comes back.
    if (AWatched == FSplitter && AEvent->type() == QEvent::LayoutRequest && FbByRule &&
        !FbApplyPending) {
        FbApplyPending = true;
        QTimer::singleShot(0, this, [this] {
            FbApplyPending = false;
            if (FbByRule)
                Apply();
        });
    }
    return QObject::eventFilter(AWatched, AEvent);
}
