// A module's reply to the order waiting at the head of its queue: attributed to that order
// only, decided as success or failure, and the parameters keep their number whatever arrives.
// The first byte chooses the waiting order (query or save) and the decoding of the rest.

#include "FuzzText.h"
#include "model/uDevice.h"
#include "model/uParseImpl.h"

// Parser tests build a device's queue by hand, without a transceiver.
struct TDeviceQueuePeer
{
    static std::deque<TOrder *> &Queue(TDevice &ADev) { return ADev.MutableQueue(); }
};

namespace {

constexpr int CParamCount = 5;

void Decide(bool AbSave, const QString &AsText)
{
    TDevice dev;
    TOrder *head = nullptr;
    if (AbSave) {
        head = dev.Orders().AddSave(QStringLiteral("UART"), QStringLiteral("9600,8,1,NONE,NFC"));
    } else {
        TQueryOrder *q = dev.Orders().AddQuery(QStringLiteral("UART"));
        for (int i = 0; i < CParamCount; ++i)
            q->Params().Add()->setSParamDef(QStringLiteral("d%1").arg(i));
        head = q;
    }
    // A second order behind the head: a reply must never reach it.
    TQueryOrder *behind = dev.Orders().AddQuery(QStringLiteral("VER"));
    head->setOrderStatus(osWaitResult);
    TDeviceQueuePeer::Queue(dev).push_back(head);
    TDeviceQueuePeer::Queue(dev).push_back(behind);

    TMultiOrderParse parser(QStringLiteral("vanta-find"));
    const std::vector<TOrder *> orders = parser.GetArrOrder(&dev, AsText);
    FUZZ_CHECK(orders.size() <= 1);
    FUZZ_CHECK(orders.empty() || orders.front() == head);
    FUZZ_CHECK(behind->sNewRcv().isEmpty());
    for (TOrder *order : orders) {
        TOrderStatus status;
        if (TQueryOrder *q = order->AsQuery()) {
            status = parser.GetQueryOrder(q, q->Params(), q->sNewRcv());
            FUZZ_CHECK(q->Params().Count() == CParamCount);
        } else {
            status = parser.GetSaveOrder(order, order->sNewRcv());
        }
        FUZZ_CHECK(status == osSuccess || status == osFailure);
        FUZZ_CHECK(order->OrderStatus() == status);
        FUZZ_CHECK(status == osFailure ||
                   order->sNewRcv().startsWith(QLatin1String("+OK"), Qt::CaseInsensitive));
    }
    FUZZ_CHECK(dev.Queue().size() == 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    const bool save = (AData[0] & 1) != 0;
    const QString text =
        (AData[0] & 2) != 0 ? FuzzLatin1(AData + 1, ASize - 1) : FuzzUtf8(AData + 1, ASize - 1);
    Decide(save, text);
    return 0;
}
