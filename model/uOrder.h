#pragma once
// Orders: one AT command exchange with one module each (the text on the wire, the resend count,
// the reply attributed to it and its status), and TOrders, the ordered collection of a device's
// orders.

#include "base/uWireText.h"
#include "model/uParam.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

enum TOrderStatus : quint8
{
    osUnExecuted,     // created or re-queued, not sent yet
    osFailure,        // the module answered something that is not an OK reply
    osSuccess,        // the module answered OK
    osWaitResult,     // sent, waiting for the reply
    osRequestTimedOut // all sends used up without a decision
};

class TOrder;
class TQueryOrder;
class TSaveOrder;

// A class reference: one static descriptor per order class, so references compare by identity
// and can create an order of their class (TOrders::AddEx). nullptr is "no class".
struct TOrderClassInfo
{
    const char *sClassName;
    std::unique_ptr<TOrder> (*NewOrder)();
};
using TOrderClass = const TOrderClassInfo *;

class TOrder
{
public:
    TOrder() : TOrder(ClassRef()) {}
    virtual ~TOrder();
    TOrder(const TOrder &) = delete;
    TOrder &operator=(const TOrder &) = delete;

    static TOrderClass ClassRef();

    const QString &sToSendText() const { return FsToSendText; }
    void setSToSendText(const QString &AValue) { FsToSendText = AValue; }
    // Resends after the first send.
    int iSendedNum() const { return FiSendedNum; }
    void IncSendNum() { ++FiSendedNum; }
    void ResetSendNum() { FiSendedNum = 0; }
    // Why this order's text cannot go out as it is, or empty: a line break inside the command
    // (it would end the command early and start another), or characters ACodec cannot carry
    // (they would arrive changed).
    QString WhyUnsendable(TWireCodec ACodec) const;
    // The reply text the parser attributed to this order, echo and line ends removed; for an
    // order the transceiver refused to send, the reason.
    const QString &sNewRcv() const { return FsNewRcv; }
    void setSNewRcv(const QString &AValue) { FsNewRcv = AValue; }
    // The class the order was created as; fixed for the order's life.
    TOrderClass OrderClass() const { return FOrderClass; }
    TOrderStatus OrderStatus() const { return FOrderStatus; }
    void setOrderStatus(TOrderStatus AValue) { FOrderStatus = AValue; }
    // A restart line is taken only once the module answers again where it was; off for a caller
    // that looks for the module itself (it may come back at a new address).
    bool bAwaitRestart() const { return FbAwaitRestart; }
    void setBAwaitRestart(bool AValue) { FbAwaitRestart = AValue; }

    // This order as its kind, or nullptr when it is of another kind.
    TQueryOrder *AsQuery();
    const TQueryOrder *AsQuery() const;
    TSaveOrder *AsSave();
    const TSaveOrder *AsSave() const;

protected:
    explicit TOrder(TOrderClass AOrderClass) : FOrderClass(AOrderClass) {}

private:
    QString FsToSendText;
    int FiSendedNum = 0;
    QString FsNewRcv;
    TOrderClass FOrderClass;
    TOrderStatus FOrderStatus = osUnExecuted;
    bool FbAwaitRestart = true;
};

// The network search broadcast: the search word itself goes on the wire.
class TSearchOrder : public TOrder
{
public:
    TSearchOrder() : TOrder(ClassRef()) {}
    static TOrderClass ClassRef();
    static QString EncodeToSend(const QString &AsSearchWord) { return AsSearchWord; }

    const QString &sSearchWord() const { return FsSearchWord; }
    void setSSearchWord(const QString &AValue); // also sets sToSendText

private:
    QString FsSearchWord;
};

// Reads all parameters of one command: "AT+<word>\r\n".
class TQueryOrder : public TOrder
{
public:
    TQueryOrder() : TOrder(ClassRef()) {}
    static TOrderClass ClassRef();
    static QString EncodeToSend(const QString &AsCmdWord);
    // Name of the grid row of a command: "cxGrid_Cmd_<word>".
    static QString GetCmdRowName(const QString &AsCmdWord);

    const QString &sCmdWord() const { return FsCmdWord; }
    void setSCmdWord(const QString &AValue); // also sets sToSendText
    TOdrParams &Params() { return FParams; }
    const TOdrParams &Params() const { return FParams; }
    const QString &sCatg() const { return FsCatg; }
    void setSCatg(const QString &AValue) { FsCatg = AValue; }
    // The command's grid row is visible; only such query orders are read.
    bool bExpand() const { return FbExpand; }
    void setBExpand(bool AValue) { FbExpand = AValue; }

private:
    QString FsCmdWord;
    TOdrParams FParams;
    QString FsCatg;
    bool FbExpand = false;
};

// Writes the parameters of one command: "AT+<word>=<params>\r\n".
class TSaveOrder : public TOrder
{
public:
    TSaveOrder() : TOrder(ClassRef()) {}
    static TOrderClass ClassRef();
    static QString EncodeToSend(const QString &AsCmdWord, const QString &AsParams);

    const QString &sCmdWord() const { return FsCmdWord; }
    TOdrParams &Params() { return FParams; }
    const TOdrParams &Params() const { return FParams; }
    // Stores the word, splits AsParams into the parameters' changed values, and puts AsParams
    // verbatim into the wire text.
    void SetCmdParams(const QString &AsCmdWord, const QString &AsParams);
    // The same for values given one by one: each is quoted as the modules quote it in their
    // answers (JoinValueList), so a value holding a comma stays one value.
    void SetCmdFields(const QString &AsCmdWord, const QStringList &AValues);

private:
    QString FsCmdWord;
    TOdrParams FParams;
};

// A management command without parameters: "AT+<word>\r\n".
class TManagerOrder : public TOrder
{
public:
    TManagerOrder() : TOrder(ClassRef()) {}
    static TOrderClass ClassRef();
    static QString EncodeToSend(const QString &AsCmdWord);

    const QString &sCmdWord() const { return FsCmdWord; }
    void setSCmdWord(const QString &AValue); // also sets sToSendText

private:
    QString FsCmdWord;
};

// Class dispatch: the position of a class in the table TQueryOrder, TSaveOrder, TManagerOrder,
// TSearchOrder; -1 for any other class (TOrder itself included) and for nullptr.
constexpr int CQueryOrderIdx = 0;
constexpr int CSaveOrderIdx = 1;
constexpr int CManagerOrderIdx = 2;
constexpr int CSearchOrderIdx = 3;
int OrderClassIndex(TOrderClass AOrderClass);

// A device's orders, owned; pointers stay valid until Clear() or destruction.
class TOrders
{
public:
    TOrders() = default;
    ~TOrders() = default;
    TOrders(const TOrders &) = delete;
    TOrders &operator=(const TOrders &) = delete;

    void Clear();
    // A new order of the class as the last item; nullptr for a null class.
    TOrder *AddEx(TOrderClass AOrderClass);
    TQueryOrder *AddQuery(const QString &AsCmdWord);
    TSaveOrder *AddSave(const QString &AsCmdWord, const QString &AsParams);
    TSaveOrder *AddSaveFields(const QString &AsCmdWord, const QStringList &AValues);
    // The first order created as TQueryOrder whose word equals AsCmdWord (case-sensitive).
    TQueryOrder *FindQueryCmd(const QString &AsCmdWord) const;
    TOrder *GetItem(int AIndex) const; // nullptr outside 0..Count()-1
    int Count() const { return static_cast<int>(FItems.size()); }

    // The previous reply line (line-matching attribution only).
    const QString &sPriorRcv() const { return FsPriorRcv; }
    void setSPriorRcv(const QString &AValue) { FsPriorRcv = AValue; }

private:
    std::vector<std::unique_ptr<TOrder>> FItems;
    QString FsPriorRcv;
};
