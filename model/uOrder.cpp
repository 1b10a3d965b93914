/*
 * Builds the wire text of AT commands and search words, and keeps a device's orders in the
 * sequence they were added. Setting a word or parameters stores them and rebuilds the text in the
 * same call. Class descriptors tie creation to lookup: AddEx makes an order through a descriptor's
 * factory pointer, the order's constructor records that same descriptor, and FindQueryCmd and
 * OrderClassIndex later compare it by address. WhyUnsendable judges the finished text, so it is
 * meaningful only once the word or parameters are set.
 */
#include "model/uOrder.h"

#include "model/uCommaText.h"
#include "model/uModelResStr.h"

#include <array>

namespace {
// Gives every order class a factory of one signature, so a plain function pointer fits in the
// descriptor; the derived unique_ptr converts to the base one on return, and TOrder's virtual
// destructor makes deleting through it valid.
template <class T> std::unique_ptr<TOrder> NewOrderOf()
{
    return std::make_unique<T>();
}

constexpr TOrderClassInfo COrderInfo{"TOrder", &NewOrderOf<TOrder>};
constexpr TOrderClassInfo CSearchOrderInfo{"TSearchOrder", &NewOrderOf<TSearchOrder>};
constexpr TOrderClassInfo CQueryOrderInfo{"TQueryOrder", &NewOrderOf<TQueryOrder>};
constexpr TOrderClassInfo CSaveOrderInfo{"TSaveOrder", &NewOrderOf<TSaveOrder>};
constexpr TOrderClassInfo CManagerOrderInfo{"TManagerOrder", &NewOrderOf<TManagerOrder>};

// Positions are part of the contract: see CQueryOrderIdx and its siblings.
constexpr std::array<TOrderClass, 4> COrderClassTable{&CQueryOrderInfo, &CSaveOrderInfo,
                                                      &CManagerOrderInfo, &CSearchOrderInfo};

const QString CCrLf = QStringLiteral("\r\n");
const QString CAtPrefix = QStringLiteral("AT+");
} // namespace

TOrder::~TOrder() = default;

TOrderClass TOrder::ClassRef()
{
    return &COrderInfo;
}

TQueryOrder *TOrder::AsQuery()
{
    return dynamic_cast<TQueryOrder *>(this);
}

const TQueryOrder *TOrder::AsQuery() const
{
    return dynamic_cast<const TQueryOrder *>(this);
}

TSaveOrder *TOrder::AsSave()
{
    return dynamic_cast<TSaveOrder *>(this);
}

const TSaveOrder *TOrder::AsSave() const
{
    return dynamic_cast<const TSaveOrder *>(this);
}

QString TOrder::WhyUnsendable(TWireCodec ACodec) const
{
    QString body = FsToSendText;
    // Takes off one terminator only: "AT+X\r\n" passes as "AT+X", while "AT+X\r\n\r\n" keeps a
    // line break and is refused below.
    if (body.endsWith(CCrLf))
        body.chop(CCrLf.size());
    // A lone CR or LF counts too. Testing this before the codec means a text with both problems
    // reports the line break.
    if (body.contains(QLatin1Char('\r')) || body.contains(QLatin1Char('\n')))
        return GetResStr(resLineBreakInCmd);
    const QString chars = UnsendableChars(body, ACodec);
    if (!chars.isEmpty())
        return GetResStr(resCharsNotCarried).arg(chars);
    return QString();
}

TOrderClass TSearchOrder::ClassRef()
{
    return &CSearchOrderInfo;
}

void TSearchOrder::setSSearchWord(const QString &AValue)
{
    FsSearchWord = AValue;
    // No prefix or line end is added here, unlike the AT orders.
    setSToSendText(EncodeToSend(AValue));
}

TOrderClass TQueryOrder::ClassRef()
{
    return &CQueryOrderInfo;
}

QString TQueryOrder::EncodeToSend(const QString &AsCmdWord)
{
    return CAtPrefix + AsCmdWord + CCrLf;
}

QString TQueryOrder::GetCmdRowName(const QString &AsCmdWord)
{
    return QStringLiteral("cxGrid_Cmd_") + AsCmdWord;
}

void TQueryOrder::setSCmdWord(const QString &AValue)
{
    FsCmdWord = AValue;
    setSToSendText(EncodeToSend(AValue));
}

TOrderClass TSaveOrder::ClassRef()
{
    return &CSaveOrderInfo;
}

QString TSaveOrder::EncodeToSend(const QString &AsCmdWord, const QString &AsParams)
{
    return CAtPrefix + AsCmdWord + QLatin1Char('=') + AsParams + CCrLf;
}

void TSaveOrder::SetCmdParams(const QString &AsCmdWord, const QString &AsParams)
{
    FsCmdWord = AsCmdWord;
    FParams.setSParamsChanged(AsParams);
    // The text uses AsParams as given, not values joined again from FParams, so splitting cannot
    // alter what is sent. Word "X" with "1,2" gives "AT+X=1,2\r\n"; empty parameters still leave
    // the "=".
    setSToSendText(EncodeToSend(AsCmdWord, AsParams));
}

void TSaveOrder::SetCmdFields(const QString &AsCmdWord, const QStringList &AValues)
{
    SetCmdParams(AsCmdWord, JoinValueList(AValues));
}

TOrderClass TManagerOrder::ClassRef()
{
    return &CManagerOrderInfo;
}

QString TManagerOrder::EncodeToSend(const QString &AsCmdWord)
{
    return TQueryOrder::EncodeToSend(AsCmdWord);
}

void TManagerOrder::setSCmdWord(const QString &AValue)
{
    FsCmdWord = AValue;
    setSToSendText(EncodeToSend(AValue));
}

int OrderClassIndex(TOrderClass AOrderClass)
{
    for (size_t i = 0; i < COrderClassTable.size(); ++i)
        if (AOrderClass != nullptr && COrderClassTable[i] == AOrderClass)
            return static_cast<int>(i);
    // TOrder's own descriptor is not in the table, so it ends here as an unknown class does.
    return -1;
}

void TOrders::Clear()
{
    // Destroys the orders, so a device queue still pointing at them must be emptied first.
    FItems.clear();
}

TOrder *TOrders::AddEx(TOrderClass AOrderClass)
{
    if (AOrderClass == nullptr || AOrderClass->NewOrder == nullptr)
        return nullptr;
    // Growing the vector moves only the owning pointers, not the orders, so addresses handed out
    // earlier stay valid.
    FItems.push_back(AOrderClass->NewOrder());
    return FItems.back().get();
}

TQueryOrder *TOrders::AddQuery(const QString &AsCmdWord)
{
    // The cast holds because this descriptor's factory creates exactly a TQueryOrder; neither it
    // nor its factory is null, so AddEx returns an order.
    auto *order = static_cast<TQueryOrder *>(AddEx(TQueryOrder::ClassRef()));
    order->setSCmdWord(AsCmdWord);
    return order;
}

TSaveOrder *TOrders::AddSave(const QString &AsCmdWord, const QString &AsParams)
{
    auto *order = static_cast<TSaveOrder *>(AddEx(TSaveOrder::ClassRef()));
    order->SetCmdParams(AsCmdWord, AsParams);
    return order;
}

TSaveOrder *TOrders::AddSaveFields(const QString &AsCmdWord, const QStringList &AValues)
{
    auto *order = static_cast<TSaveOrder *>(AddEx(TSaveOrder::ClassRef()));
    order->SetCmdFields(AsCmdWord, AValues);
    return order;
}

TQueryOrder *TOrders::FindQueryCmd(const QString &AsCmdWord) const
{
    for (const auto &order : FItems) {
        // Exactly the query class: save and management orders share words but never match.
        if (order->OrderClass() != TQueryOrder::ClassRef())
            continue;
        auto *query = static_cast<TQueryOrder *>(order.get());
        if (query->sCmdWord() == AsCmdWord)
            return query;
    }
    return nullptr;
}

TOrder *TOrders::GetItem(int AIndex) const
{
    // The negative test must precede the cast to size_t, where -1 would become a huge index.
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(AIndex)].get();
}
