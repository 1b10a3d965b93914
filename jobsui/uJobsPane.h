#pragma once
// The jobs pane: one row per module of the last job (IP, MAC, name, progress, state, reason),
// a switch that shows only the modules that did not end as asked, and the buttons that act on
// the job (retry the failed ones, export the report, restore the backup, stop).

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

    // The state as the pane shows it, in the interface language.
    static QString StateText(TJobState AState);

Q_SIGNALS:
    void retryRequested();
    void exportRequested();
    void restoreRequested();
    void stopRequested();

private:
    void ApplyFilter();

    QLabel *lblJobsTitle;
    QLabel *lblJobsSummary;
    QCheckBox *chkJobsFailedOnly;
    QPushButton *btnJobsRetry;
    QPushButton *btnJobsExport;
    QPushButton *btnJobsRestore;
    QPushButton *btnJobsStop;
    QTreeWidget *tvJobs;
    std::vector<TJobState> FStates; // per row, for the filter and the captions
};
