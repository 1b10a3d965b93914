#pragma once
// A settings sheet from the jobs pane: each module of the list its own row's values. Opening
// the sheet checks it as the command line's apply does (settable commands only, rows without a
// module, addresses in use, one name or static address for several modules) and compares it
// with the modules, sending nothing; the difference shows per module in the pane. Send sheet
// then runs it as a job: backup, send what differs, read back, report, retry.

#include "jobsui/uWindowJobs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <vector>

class QWidget;
class TDevice;
class TRichEditCtrl;

class TSheetJobs : public QObject
{
    Q_OBJECT
public:
    TSheetJobs(TWindowJobs *AJobs, QWidget *AWindow, std::function<TRichEditCtrl *()> ALog);

    // The modules the sheet's rows may name (the device list).
    std::function<std::vector<TDevice *>()> Devices;
    // The commands a user can set, and which fields are choices of a list (the database's).
    std::function<void(std::vector<TJobSetting> &ASettable,
                       QHash<QString, QList<bool>> &AChoiceFields)>
        CommandInfo;

    // Asks for the sheet and compares it; false when it was refused or nothing started.
    bool OpenSheet();
    // Opens this file without asking for it.
    bool OpenSheetFile(const QString &AsFileName);
    // Sends the compared sheet as a job; false when there is no comparison or it could not start.
    bool SendSheet();
    // The modules changed: the comparison no longer holds.
    void Forget();

private:
    void JobFinished();
    void Refuse(const QString &AsWhy);

    TWindowJobs *FJobs;
    QWidget *FWindow;
    std::function<TRichEditCtrl *()> FLog;
    TWindowJobRequest FPlanned; // the compared sheet, as it will be sent
    bool FbComparing = false;
};
