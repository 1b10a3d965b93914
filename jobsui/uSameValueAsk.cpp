#include "jobsui/uSameValueAsk.h"

#include "log/uRichEditCtrl.h"
#include "ui/uDialogs.h"
#include "ui/uJobsResStr.h"

bool ConfirmSameValues(QWidget *AParent, const QString &AsWhy, TRichEditCtrl *ALog)
{
    if (AsWhy.isEmpty())
        return true;
    // Asked every time: a clash only shows once the modules are back on the network.
    if (TDialogs::Message(AParent, QMessageBox::Warning, GetResStr(resCptJobs),
                          GetResStr(resJobSameAsk).arg(AsWhy),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        return true;
    if (ALog != nullptr)
        ALog->AddWarn(GetResStr(resJobSameRefused).arg(AsWhy));
    return false;
}
