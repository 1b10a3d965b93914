#pragma once
// The jobs pane: one row per module of the last job (IP, MAC, name, progress, state, reason),
// a switch that shows only the modules that did not end as asked, and the buttons that act on
// the job (retry the failed ones, export the report, restore the backup, stop). A settings sheet
// is opened here too: its difference per module shows below the rows until it is sent.

#include "jobs/uJobRecord.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class TJobsPane : public QWidget
{
    Q_OBJECT
public:
    explicit TJobsPane(QWidget *AParent = nullptr);

    // A new job: one row per record.
    void SetRecords(const std::vector<TJobRecord> &ARecords);
    // The rows follow the records (same order as SetRecords); AProgress gives 0..100.
    void Update(const std::vector<TJobRecord> &ARecords,
                const std::function<int(size_t)> &AProgress);
    void SetSummary(const QString &AsText);
    // What the job is, when it started, which file: above its rows.
    void SetTitle(const QString &AsText);
    QLabel *Title() const { return lblJobsTitle; }
    void SetRunning(bool AbRunning);
    void RetranslateCaptions();

    QTreeWidget *List() const { return tvJobs; }
    QCheckBox *FailedOnly() const { return chkJobsFailedOnly; }
    QPushButton *RetryButton() const { return btnJobsRetry; }
    QPushButton *ExportButton() const { return btnJobsExport; }
    QPushButton *RestoreButton() const { return btnJobsRestore; }
    QPushButton *StopButton() const { return btnJobsStop; }
    QPushButton *SheetButton() const { return btnJobsSheet; }
    QPushButton *SheetSendButton() const { return btnJobsSheetSend; }
    QTreeWidget *SheetDiff() const { return tvJobsSheetDiff; }
    QLabel *SheetDiffLabel() const { return lblJobsSheetDiff; }

    // A sheet's comparison: the commands that differ per module; Send sheet is offered.
    void ShowSheetDifferences(const std::vector<TJobRecord> &ARecords);
    // The comparison no longer holds (sent, or the modules changed).
    void ForgetSheet();
    bool HasSheetDifferences() const { return FbSheetCompared; }

    // The state as the pane shows it, in the interface language.
    static QString StateText(TJobState AState);

Q_SIGNALS:
    void retryRequested();
    void exportRequested();
    void restoreRequested();
    void stopRequested();
    void sheetRequested();
    void sheetSendRequested();

private:
    void ApplyFilter();

    QLabel *lblJobsTitle;
    QLabel *lblJobsSummary;
    QCheckBox *chkJobsFailedOnly;
    QPushButton *btnJobsRetry;
    QPushButton *btnJobsExport;
    QPushButton *btnJobsRestore;
    QPushButton *btnJobsStop;
    QPushButton *btnJobsSheet;
    QPushButton *btnJobsSheetSend;
    QTreeWidget *tvJobs;
    QLabel *lblJobsSheetDiff;
    QTreeWidget *tvJobsSheetDiff;
    bool FbSheetCompared = false;
    bool FbRunning = false;
    std::vector<TJobState> FStates; // per row, for the filter and the captions
};
