#include "jobs/uJobCommands.h"

#include "model/uOrder.h"
#include "model/uParam.h"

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
            settable = settable || type != QLatin1String("TcxLabelProperties");
            choices << (type == QLatin1String("TcxComboBoxProperties") ||
                        type == QLatin1String("TcxRadioGroupProperties"));
        }
        if (settable)
            ASettable.push_back({q->sCmdWord(), QString()});
        AChoiceFields.insert(q->sCmdWord().toUpper(), choices);
    }
}
