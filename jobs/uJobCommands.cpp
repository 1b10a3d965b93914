/*
 * Derives from the command database which commands count as settable and which of their fields are
 * choices, then checks settings against such a list, ignoring letter case.
 */
#include "jobs/uJobCommands.h"

#include "model/uOrder.h"
#include "model/uParam.h"

#include <QSet>

void JobCommandInfo(const TOrders &AQueries, std::vector<TJobSetting> &ASettable,
                    QHash<QString, QList<bool>> &AChoiceFields)
{
    for (int i = 0; i < AQueries.Count(); ++i) {
        const TQueryOrder *q = AQueries.GetItem(i)->AsQuery();
        if (q == nullptr)
            continue;
        bool settable = false;
        QList<bool> choices;
        for (int p = 0; p < q->Params().Count(); ++p) {
            const QString type = q->Params().GetItem(p)->sParamType();
            // One field that is not a label is enough; a command with no fields, or with labels
            // only, stays out of ASettable.
            settable = settable || type != QLatin1String("TcxLabelProperties");
            choices << (type == QLatin1String("TcxComboBoxProperties") ||
                        type == QLatin1String("TcxRadioGroupProperties"));
        }
        if (settable)
            ASettable.push_back({q->sCmdWord(), QString()});
        // Done for unsettable queries too. Flags follow field order: a label, then a combo box,
        // gives false, true. A repeated word replaces its earlier entry.
        AChoiceFields.insert(q->sCmdWord().toUpper(), choices);
    }
}

bool OnlySettableCommands(const std::vector<TJobSetting> &ASettings,
                          const std::vector<TJobSetting> &ASettable, const QString &AsWhere,
                          QString &AsError)
{
    QSet<QString> settable;
    for (const TJobSetting &s : ASettable)
        settable.insert(s.sCmd.toUpper());
    // The first setting not found ends the check, so AsError names only that one and is left
    // untouched on success.
    for (const TJobSetting &s : ASettings) {
        if (settable.contains(s.sCmd.toUpper()))
            continue;
        const QString where =
            s.iLine > 0 ? QStringLiteral("%1 line %2").arg(AsWhere).arg(s.iLine) : AsWhere;
        // Both texts go in by one arg call, so a "%2" inside where is not taken for a placeholder.
        AsError = QStringLiteral("%1: AT+%2 is no setting a user can set in the command database "
                                 "(an action or a read-only value); nothing was sent")
                      .arg(where, s.sCmd);
        return false;
    }
    return true;
}
