#include "jobs/uJobResend.h"

#include "jobs/uFleetJob.h"
#include "model/uOrder.h"

bool ResendPlan(const QString &AsReport, const TJobReportHead &AHead,
                const std::vector<TJobRecord> &ARecords, TWireCodec ACodec, TResendPlan &APlan,
                QString &AsError)
{
    const bool command = AHead.sAction == JobActionWord(TJobAction::Command);
    for (const TJobRecord &r : ARecords) {
        // A skipped module had nothing to do (no row in a sheet): a retry leaves it so too.
        if (IsJobSuccess(r.State) || r.State == TJobState::Skipped)
            continue;
        const QString who = r.Module.sMac.isEmpty() ? r.Module.sIp : r.Module.sMac;
        if (!r.sCannotResend.isEmpty()) {
            AsError = QStringLiteral("\"%1\" cannot be retried: it was a %2 without a settings "
                                     "file, and for %3 %4; run it again from a file")
                          .arg(AsReport, AHead.sCommand, who, r.sCannotResend);
            return false;
        }
        std::vector<TJobSetting> settings;
        for (const TJobChange &c : r.Changes) {
            // The report is a file anyone may edit: its text is held to the rules of a line
            // typed in the window, so it cannot slip a second command in.
            TSaveOrder probe;
            probe.setSToSendText(command ? c.sWanted : TSaveOrder::EncodeToSend(c.sCmd, c.sWanted));
            const QString why = probe.WhyUnsendable(ACodec);
            if (!why.isEmpty()) {
                AsError = QStringLiteral("\"%1\": %2 of %3 cannot be sent: %4")
                              .arg(AsReport, c.sCmd, who, why);
                return false;
            }
            settings.push_back(TJobSetting{c.sCmd, c.sWanted});
        }
        APlan.Modules.push_back(r.Module);
        APlan.Settings.push_back(std::move(settings));
    }
    return true;
}
