/*
 * Shows a job's records as rows and passes the user's clicks on as signals; it starts and stops no
 * job itself. SetRecords builds the rows, Update refreshes them by index, and both keep FStates in
 * step with the tree, because the filter, the buttons and a change of language work from those
 * states. SetRunning decides which buttons are enabled, so it belongs after the Update that brings
 * the final states. The sheet comparison is a second table, hidden until ShowSheetDifferences
 * fills it and hidden again by ForgetSheet.
 */
#include "jobsui/uJobsPane.h"

#include "jobsui/uSheetDiffTable.h"
#include "ui/uJobsResStr.h"
#include "ui/uNamed.h"
#include "ui/uResStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum TColumn
{
    colIp,
    colMac,
    colName,
    colProgress,
    colState,
    colReason,
    colCount
};

// Holds the percentage as a number beside the cell's text, so the delegate need not parse "45%".
constexpr int CProgressRole = Qt::UserRole + 1;

// A progress bar drawn in the cell: a widget per row would not scale to a thousand modules.
class TProgressDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class's paint is not called, so the cell's own text is not drawn under the bar. The
    // percentage is expected to lie in 0..100, the range set here.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override
    {
        QStyleOptionProgressBar bar;
        bar.rect = AOption.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = AIndex.data(CProgressRole).toInt();
        bar.text = QStringLiteral("%1%").arg(bar.progress);
        bar.textVisible = true;
        bar.state = AOption.state | QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, APainter);
    }
};

QColor StateColour(TJobState AState)
{
    switch (AState) {
    case TJobState::Verified:
    case TJobState::Ok:
    case TJobState::Unchanged:
        return QColor(0x1b, 0x7f, 0x2a);
    case TJobState::Differs:
        return QColor(0xb3, 0x6b, 0x00);
    case TJobState::Failed:
    case TJobState::TimedOut:
        return QColor(0xc0, 0x1c, 0x28);
    // Queued, running, skipped, not started and cancelled rows keep the palette's text colour,
    // which follows a dark or light theme.
    default:
        break;
    }
    return QApplication::palette().color(QPalette::Text);
}

// Only the modules that ended without doing what was asked count as failed here.
bool NotAsAsked(TJobState AState)
{
    return IsFinalJobState(AState) && !IsJobSuccess(AState);
}

} // namespace

// Creates the widgets without captions, lays them out, wires the signals, and only then calls
// SetRunning and RetranslateCaptions, which touch nearly every widget and need them to exist.
TJobsPane::TJobsPane(QWidget *AParent) : QWidget(AParent)
{
    Named(this, QStringLiteral("pnlJobs"));
    lblJobsTitle = Named(new QLabel(this), QStringLiteral("lblJobsTitle"));
    lblJobsTitle->setWordWrap(true);
    QFont bold = lblJobsTitle->font();
    bold.setBold(true);
    lblJobsTitle->setFont(bold);
    lblJobsSummary = Named(new QLabel(this), QStringLiteral("lblJobsSummary"));
    chkJobsFailedOnly = Named(new QCheckBox(this), QStringLiteral("chkJobsFailedOnly"));
    btnJobsRetry = Named(new QPushButton(this), QStringLiteral("btnJobsRetry"));
    btnJobsExport = Named(new QPushButton(this), QStringLiteral("btnJobsExport"));
    btnJobsRestore = Named(new QPushButton(this), QStringLiteral("btnJobsRestore"));
    btnJobsStop = Named(new QPushButton(this), QStringLiteral("btnJobsStop"));
    btnJobsSheet = Named(new QPushButton(this), QStringLiteral("btnJobsSheet"));
    btnJobsSheetSend = Named(new QPushButton(this), QStringLiteral("btnJobsSheetSend"));
    lblJobsSheetDiff = Named(new QLabel(this), QStringLiteral("lblJobsSheetDiff"));
    lblJobsSheetDiff->setWordWrap(true);
    tvJobsSheetDiff = Named(new QTreeWidget(this), QStringLiteral("tvJobsSheetDiff"));
    // These five columns match the rows FillSheetDifferences builds: IP, MAC, command, value
    // before, value wanted.
    tvJobsSheetDiff->setColumnCount(5);
    tvJobsSheetDiff->setRootIsDecorated(false);
    tvJobsSheetDiff->setUniformRowHeights(true);
    tvJobsSheetDiff->header()->setStretchLastSection(true);
    tvJobsSheetDiff->setColumnWidth(0, 120);
    tvJobsSheetDiff->setColumnWidth(1, 120);
    tvJobsSheetDiff->setColumnWidth(2, 90);
    tvJobsSheetDiff->setColumnWidth(3, 180);
    lblJobsSheetDiff->setBuddy(tvJobsSheetDiff);
    lblJobsSheetDiff->hide();
    tvJobsSheetDiff->hide();
    tvJobs = Named(new QTreeWidget(this), QStringLiteral("tvJobs"));
    tvJobs->setColumnCount(colCount);
    tvJobs->setRootIsDecorated(false);
    // With equal row heights the view need not measure each row, which matters for long lists.
    tvJobs->setUniformRowHeights(true);
    tvJobs->setAlternatingRowColors(true);
    // The view does not take ownership of a delegate; the parent given here deletes it.
    tvJobs->setItemDelegateForColumn(colProgress, new TProgressDelegate(tvJobs));
    tvJobs->header()->setStretchLastSection(true);
    tvJobs->setColumnWidth(colIp, 120);
    tvJobs->setColumnWidth(colMac, 120);
    tvJobs->setColumnWidth(colName, 110);
    tvJobs->setColumnWidth(colProgress, 110);
    tvJobs->setColumnWidth(colState, 90);

    auto *bar = new QHBoxLayout;
    // The stretch gives the summary the spare width and pushes the switch and buttons to the
    // right.
    bar->addWidget(lblJobsSummary, 1);
    for (QWidget *w :
         {static_cast<QWidget *>(chkJobsFailedOnly), static_cast<QWidget *>(btnJobsRetry),
          static_cast<QWidget *>(btnJobsExport), static_cast<QWidget *>(btnJobsRestore),
          static_cast<QWidget *>(btnJobsStop), static_cast<QWidget *>(btnJobsSheet),
          static_cast<QWidget *>(btnJobsSheetSend)})
        bar->addWidget(w);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(lblJobsTitle);
    layout->addLayout(bar);
    layout->addWidget(tvJobs, 1);
    layout->addWidget(lblJobsSheetDiff);
    layout->addWidget(tvJobsSheetDiff, 1);
    // Keyboard: the list first, then the switch and the buttons in the order they are shown.
    setTabOrder(tvJobs, chkJobsFailedOnly);
    setTabOrder(chkJobsFailedOnly, btnJobsRetry);
    setTabOrder(btnJobsRetry, btnJobsExport);
    setTabOrder(btnJobsExport, btnJobsRestore);
    setTabOrder(btnJobsRestore, btnJobsStop);
    setTabOrder(btnJobsStop, btnJobsSheet);
    setTabOrder(btnJobsSheet, btnJobsSheetSend);
    setTabOrder(btnJobsSheetSend, tvJobsSheetDiff);

    connect(chkJobsFailedOnly, &QCheckBox::toggled, this, &TJobsPane::ApplyFilter);
    // Connecting signal to signal leaves the action to whoever listens to the pane.
    connect(btnJobsRetry, &QPushButton::clicked, this, &TJobsPane::retryRequested);
    connect(btnJobsExport, &QPushButton::clicked, this, &TJobsPane::exportRequested);
    connect(btnJobsRestore, &QPushButton::clicked, this, &TJobsPane::restoreRequested);
    connect(btnJobsStop, &QPushButton::clicked, this, &TJobsPane::stopRequested);
    connect(btnJobsSheet, &QPushButton::clicked, this, &TJobsPane::sheetRequested);
    connect(btnJobsSheetSend, &QPushButton::clicked, this, &TJobsPane::sheetSendRequested);
    // With no rows and no comparison yet, this leaves just Restore and Sheet enabled.
    SetRunning(false);
    RetranslateCaptions();
}

// There is no default case, so a compiler can warn when a new state is not handled; until it gets
// a case, such a state would read as cancelled.
QString TJobsPane::StateText(TJobState AState)
{
    switch (AState) {
    case TJobState::Queued:
        return GetResStr(resJobQueued);
    case TJobState::Running:
        return GetResStr(resJobRunning);
    case TJobState::Ok:
        return GetResStr(resJobOk);
    case TJobState::Verified:
        return GetResStr(resJobVerified);
    case TJobState::Unchanged:
        return GetResStr(resJobUnchanged);
    case TJobState::Differs:
        return GetResStr(resJobDiffers);
    case TJobState::Failed:
        return GetResStr(resJobFailed);
    case TJobState::TimedOut:
        return GetResStr(resJobTimedOut);
    case TJobState::Skipped:
        return GetResStr(resJobSkipped);
    case TJobState::NotStarted:
        return GetResStr(resJobNotStarted);
    case TJobState::Cancelled:
        break;
    }
    return GetResStr(resJobCancelled);
}

// Row i stands for record i from here on, which is what lets Update work by position. The old
// states go together with the old rows.
void TJobsPane::SetRecords(const std::vector<TJobRecord> &ARecords)
{
    tvJobs->clear();
    FStates.clear();
    QList<QTreeWidgetItem *> items;
    for (const TJobRecord &r : ARecords) {
        auto *item = new QTreeWidgetItem;
        item->setText(colIp, r.Module.sIp);
        item->setText(colMac, r.Module.sMac);
        item->setText(colName, r.Module.sName);
        items << item;
        FStates.push_back(r.State);
    }
    // The rows must be in the tree before Update, which looks them up there; adding them as one
    // list also avoids an insertion per row.
    tvJobs->addTopLevelItems(items);
    Update(ARecords, [](size_t) { return 0; });
}

void TJobsPane::Update(const std::vector<TJobRecord> &ARecords,
                       const std::function<int(size_t)> &AProgress)
{
    // Stops at the shorter of the two: with 3 rows and 5 records, the last two records are passed
    // over. FStates has one entry per row, so the index is valid there too.
    for (size_t i = 0; i < ARecords.size() && int(i) < tvJobs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvJobs->topLevelItem(int(i));
        const TJobRecord &r = ARecords[i];
        FStates[i] = r.State;
        item->setData(colProgress, CProgressRole, AProgress(i));
        item->setText(colProgress, QStringLiteral("%1%").arg(AProgress(i)));
        item->setText(colState, StateText(r.State));
        item->setForeground(colState, StateColour(r.State));
        item->setText(colReason, r.sReason);
        // The reason stays one line; the module's full replies show on hovering over it.
        item->setToolTip(colReason, r.Replies.join(QLatin1Char('\n')));
    }
    // A state may have changed whether its row belongs in the filtered view.
    ApplyFilter();
}

void TJobsPane::SetSummary(const QString &AsText)
{
    lblJobsSummary->setText(AsText);
}

void TJobsPane::SetTitle(const QString &AsText)
{
    lblJobsTitle->setText(AsText);
}

// Works out the enabled state from FStates as they are now. Retry needs at least one row that
// ended without success, Export at least one row, and Send sheet a comparison; Stop is the one
// button that needs a running job.
void TJobsPane::SetRunning(bool AbRunning)
{
    bool failed = false;
    for (TJobState s : FStates)
        failed = failed || NotAsAsked(s);
    btnJobsStop->setEnabled(AbRunning);
    btnJobsRetry->setEnabled(!AbRunning && failed);
    btnJobsExport->setEnabled(!AbRunning && !FStates.empty());
    btnJobsRestore->setEnabled(!AbRunning);
    btnJobsSheet->setEnabled(!AbRunning);
    btnJobsSheetSend->setEnabled(!AbRunning && FbSheetCompared);
    // Kept so that the sheet methods can refresh the buttons without knowing whether a job runs.
    FbRunning = AbRunning;
}

void TJobsPane::ShowSheetDifferences(const std::vector<TJobRecord> &ARecords)
{
    // The tree is refilled and the label tells the totals, or that nothing differs.
    const TSheetDiffCount count = FillSheetDifferences(tvJobsSheetDiff, ARecords);
    lblJobsSheetDiff->setText(
        count.iCommands == 0
            ? GetResStr(resJobSheetDiffNone)
            : GetResStr(resJobSheetDiffCount).arg(count.iCommands).arg(count.iModules));
    lblJobsSheetDiff->show();
    tvJobsSheetDiff->show();
    // Set even when the count is zero: it marks that a comparison was made. SetRunning must
    // follow, since it reads the flag.
    FbSheetCompared = true;
    SetRunning(FbRunning);
}

void TJobsPane::ForgetSheet()
{
    // Cleared before SetRunning, so that Send sheet is disabled along with the table it refers to.
    FbSheetCompared = false;
    tvJobsSheetDiff->clear();
    tvJobsSheetDiff->hide();
    lblJobsSheetDiff->hide();
    SetRunning(FbRunning);
}

// With the switch on, queued and running rows are hidden as well, and a row appears once its
// module ends without success. With it off, every row is shown again.
void TJobsPane::ApplyFilter()
{
    const bool only = chkJobsFailedOnly->isChecked();
    for (int i = 0; i < tvJobs->topLevelItemCount() && size_t(i) < FStates.size(); ++i)
        tvJobs->topLevelItem(i)->setHidden(only && !NotAsAsked(FStates[size_t(i)]));
}

void TJobsPane::RetranslateCaptions()
{
    chkJobsFailedOnly->setText(GetResStr(resCptJobsFailedOnly));
    btnJobsRetry->setText(GetResStr(resCptJobsRetry));
    btnJobsExport->setText(GetResStr(resCptJobsExport));
    btnJobsRestore->setText(GetResStr(resCptJobsRestore));
    btnJobsStop->setText(GetResStr(resCptJobsStop));
    btnJobsSheet->setText(GetResStr(resCptJobsSheet));
    btnJobsSheetSend->setText(GetResStr(resCptJobsSheetSend));
    tvJobsSheetDiff->setHeaderLabels({GetResStr(resCptLvDevIP), GetResStr(resCptLvDevMAC),
                                      GetResStr(resCptDiffCmd), GetResStr(resCptDiffBefore),
                                      GetResStr(resCptDiffAfter)});
    tvJobsSheetDiff->setAccessibleName(GetResStr(resCptJobsSheetSend));
    tvJobs->setHeaderLabels({GetResStr(resCptLvDevIP), GetResStr(resCptLvDevMAC),
                             GetResStr(resCptLvDevName), GetResStr(resCptJobsProgress),
                             GetResStr(resCptJobsState), GetResStr(resCptJobsReason)});
    // State cells hold translated text, so they are rebuilt from FStates. Reasons, title and
    // summary stay as they were last set.
    for (int i = 0; i < tvJobs->topLevelItemCount() && size_t(i) < FStates.size(); ++i)
        tvJobs->topLevelItem(i)->setText(colState, StateText(FStates[size_t(i)]));
    tvJobs->setAccessibleName(GetResStr(resCptJobs));
}
