/*
 * Turns the records of a comparison into table rows and counts them. A module that was read gets a
 * row for each differing command and none if all agree; one that was not read gets a single row
 * with the reason.
 */
#include "jobsui/uSheetDiffTable.h"

#include "jobs/uJobValues.h"
#include "ui/uJobsResStr.h"

#include <QTreeWidget>

TSheetDiffCount FillSheetDifferences(QTreeWidget *ATree, const std::vector<TJobRecord> &ARecords)
{
    ATree->clear();
    TSheetDiffCount count;
    QList<QTreeWidgetItem *> rows;
    for (const TJobRecord &r : ARecords) {
        const QStringList who{r.Module.sIp, r.Module.sMac};
        // One change marked as read is enough; a record without changes counts as not read.
        const bool read = std::any_of(r.Changes.begin(), r.Changes.end(),
                                      [](const TJobChange &c) { return c.bRead; });
        if (!read) {
            const QString why = r.State == TJobState::Skipped
                                    ? GetResStr(resJobSheetSkipped).arg(r.sReason)
                                    : GetResStr(resImportNotRead).arg(r.sReason);
            auto *row = new QTreeWidgetItem(who + QStringList{QString(), QString(), why});
            // Red marks a read that did not succeed; a skipped module keeps the normal colour.
            if (r.State != TJobState::Skipped)
                row->setForeground(4, QColor(0xc0, 0x1c, 0x28));
            rows << row;
            continue;
        }
        bool any = false;
        for (const TJobChange &c : r.Changes) {
            if (!c.bDiffers)
                continue;
            ++count.iCommands;
            any = true;
            rows << new QTreeWidgetItem(who + QStringList{c.sCmd, ShownValues(c.sCmd, c.sBefore),
                                                          ShownValues(c.sCmd, c.sWanted)});
        }
        // A module with 2 differing commands adds 2 to iCommands but 1 to iModules.
        count.iModules += any ? 1 : 0;
    }
    ATree->addTopLevelItems(rows);
    return count;
}
