#include "transport/uAnswerShape.h"

#include "model/uCommaText.h"
#include "model/uDevice.h"
#include "model/uOrder.h"

namespace {

const QString COkValues = QStringLiteral("+OK=");
const QString COk = QStringLiteral("+OK");
const QString CErr = QStringLiteral("+ERR");

bool StartsWithNoCase(const QString &AsText, const QString &AsPrefix)
{
    return AsText.startsWith(AsPrefix, Qt::CaseInsensitive);
}

// Values a query answer may carry: at most one per parameter. Fewer are fine: a module with
// older firmware knows fewer parameters of a command than the database does.
bool ValueCountFits(const TQueryOrder &AQuery, const QString &AsValues)
{
    const int params = AQuery.Params().Count();
    return params == 0 || static_cast<int>(SplitValueList(AsValues).size()) <= params;
}

} // namespace

bool IsCommandAnswer(const QString &AsAnswer)
{
    return StartsWithNoCase(AsAnswer, COk) || StartsWithNoCase(AsAnswer, CErr);
}

TAnswerFit AnswerFits(const TOrder &AOrder, const QString &AsAnswer)
{
    if (StartsWithNoCase(AsAnswer, CErr))
        return TAnswerFit::Refusal;
    if (const TQueryOrder *query = AOrder.AsQuery()) {
        if (!StartsWithNoCase(AsAnswer, COkValues))
            return TAnswerFit::Mismatch;
        return ValueCountFits(*query, AsAnswer.mid(COkValues.size())) ? TAnswerFit::Fits
                                                                      : TAnswerFit::Mismatch;
    }
    // A save answers a bare "+OK"; a line sent as it is (a quick action queued as a save,
    // "AT+VER") may answer with values.
    if (AOrder.AsSave() != nullptr && AOrder.sToSendText().contains(QLatin1Char('=')))
        return AsAnswer.trimmed().compare(COk, Qt::CaseInsensitive) == 0 ? TAnswerFit::Fits
                                                                         : TAnswerFit::Mismatch;
    return StartsWithNoCase(AsAnswer, COk) ? TAnswerFit::Fits : TAnswerFit::Mismatch;
}

bool IsMacAnswer(const QString &AsAnswer, const QString &AsMac)
{
    if (!StartsWithNoCase(AsAnswer, COkValues))
        return false;
    const QStringList values = SplitValueList(AsAnswer.mid(COkValues.size()));
    return values.size() == 1 && !AsMac.isEmpty() &&
           TDevices::MacKey(values.first()) == TDevices::MacKey(AsMac);
}

bool IsMacQuery(const TOrder &AOrder)
{
    const TQueryOrder *query = AOrder.AsQuery();
    return query != nullptr &&
           query->sCmdWord().compare(QLatin1String("MAC"), Qt::CaseInsensitive) == 0;
}
