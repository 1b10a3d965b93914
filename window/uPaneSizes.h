#pragma once
// Widths of the three panes of the main window (device list, parameter area, log). On a wide
// window the list and the log have their designed widths and the parameter area takes the
// rest; on a small screen the list keeps what its columns need and the other two share what is
// left. The rule follows every resize, and every change of what a pane needs (a panel opening
// or closing in it), until the user drags a splitter handle.

#include <QList>
#include <QObject>
#include <functional>

class QSplitter;

class TPaneSizes : public QObject
{
public:
    // ASplitter holds the list, the parameter area and the log, in that order. AListNeeds gives
    // the width the list pane needs to show its columns whole.
    TPaneSizes(QSplitter *ASplitter, std::function<int()> AListNeeds);

    // The three widths for AiTotal pixels of panes (handles not counted); a hidden list gets 0.
    static QList<int> Widths(int AiTotal, int AiListNeeds, bool AbListShown);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Apply();

    QSplitter *FSplitter;
    std::function<int()> FListNeeds;
    bool FbByRule = true;
    bool FbApplyPending = false;
    QList<int> FLastAsked;
    QList<int> FLastGot;
};
