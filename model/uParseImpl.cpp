/*
 * Splits search replies into fields and registers the device, and matches command replies to the
 * order that waits for them. For a command, GetArrOrder comes first: it picks the waiting order
 * and leaves the reply without its echo there. GetQueryOrder or GetSaveOrder then judges a reply
 * text by how it begins and sets the order's status. Nothing is remembered between calls, so each
 * result rests on the arguments alone.
 */
#include "model/uParseImpl.h"

#include "model/uCommaText.h"
#include "base/uPublic.h"
#include "model/uDevice.h"

namespace {
const QStringList CLineEnds{QStringLiteral("\r"), QStringLiteral("\n")};
constexpr int CSearchReplyFields = 4; // IP, MAC, name, version
} // namespace

TDevice *TMultiOrderParse::AddNewDev(TDevices &ADevs, const QString &AsText,
                                     const TUdpBinding &ABinding)
{
    const TRegistration registration = RegisterAnswer(ADevs, AsText, ABinding);
    return registration.bNew ? registration.Dev : nullptr;
}

TRegistration TMultiOrderParse::RegisterAnswer(TDevices &ADevs, const QString &AsText,
                                               const TUdpBinding &ABinding)
{
    const QStringList fields = SplitCommaText(AsText);
    if (fields.size() != CSearchReplyFields)
        return {};
    return ADevs.Register(fields.at(0), fields.at(1), fields.at(2), fields.at(3), ABinding);
}

bool TMultiOrderParse::IsSearchAnswer(const QString &AsText)
{
    // Answers to commands begin with a plus sign. Without this test one with three commas would go
    // on to the field checks.
    if (AsText.startsWith(QLatin1Char('+')))
        return false;
    const QStringList fields = SplitCommaText(AsText);
    return fields.size() == CSearchReplyFields && IsIPv4Str(fields.at(0)) &&
           (IsMacStr(fields.at(1)) || IsMacStr(fields.at(2)));
}

std::vector<TOrder *> TMultiOrderParse::GetArrOrder(TDevice *ADev, const QString &AsText)
{
    // Only the order waiting at the head of the queue can be answered; anything else that
    // arrives is dropped.
    if (ADev == nullptr || ADev->Queue().empty())
        return {};
    TOrder *head = ADev->Queue().front();
    // A head order in another status takes no reply, and its received text stays untouched.
    if (head == nullptr || head->OrderStatus() != osWaitResult)
        return {};
    // Line ends go from both texts, so differences in them cannot hide the echo. With "AT+Z\r\n"
    // sent and "AT+Z\r\n+OK\r\n" received, "AT+Z+OK" is left, and taking out "AT+Z" gives "+OK".
    const QString sent = StrRemoveAll(head->sToSendText(), CLineEnds);
    QString reply = StrRemoveAll(AsText, CLineEnds);
    if (reply == sent)
        return {}; // only the module's echo: the answer is still to come
    head->setSNewRcv(StrRemove(reply, sent));
    return {head};
}

TOrderStatus TMultiOrderParse::GetQueryOrder(TQueryOrder *AOrder, TOdrParams &AParams,
                                             const QString &AsText)
{
    QString values = AsText;
    TOrderStatus status = osFailure;
    if (StrStartsWith(values, QStringLiteral("+OK="), true, true)) {
        // The values are stored before the status is set, so code that reacts to the status finds
        // them in place. After a failed reply the earlier queried values remain.
        AParams.setSParamsQueried(StrRemoveAll(values, CLineEnds));
        status = osSuccess;
    }
    if (AOrder != nullptr)
        AOrder->setOrderStatus(status);
    return status;
}

TOrderStatus TMultiOrderParse::GetSaveOrder(TOrder *AOrder, const QString &AsText)
{
    QString reply = AsText;
    // Only the start is compared, so "+OK=1" also counts as a successful save.
    const TOrderStatus status =
        StrStartsWith(reply, QStringLiteral("+OK"), false, true) ? osSuccess : osFailure;
    // Without an order the result is still returned to the caller.
    if (AOrder != nullptr)
        AOrder->setOrderStatus(status);
    return status;
}
