#pragma once
// TMultiOrderParse: the one parser implementation, used both as search and as order parser.

#include "model/uDevice.h"
#include "model/uParse.h"

class TMultiOrderParse : public IParseSearch, public IParseOrder
{
public:
    explicit TMultiOrderParse(const QString &AsSearchWord) : FsSearchWord(AsSearchWord) {}

    // The device when the answer added one; a known module's answer gives nullptr.
    TDevice *AddNewDev(TDevices &ADevs, const QString &AsText,
                       const TUdpBinding &ABinding) override;
    // The answer registered with its conflicts (TDevices::Register).
    static TRegistration RegisterAnswer(TDevices &ADevs, const QString &AsText,
                                        const TUdpBinding &ABinding);
    // "IP,MAC,name,version" (or name and MAC swapped) with a valid address and MAC.
    static bool IsSearchAnswer(const QString &AsText);
    std::vector<TOrder *> GetArrOrder(TDevice *ADev, const QString &AsText) override;
    TOrderStatus GetQueryOrder(TQueryOrder *AOrder, TOdrParams &AParams,
                               const QString &AsText) override;
    TOrderStatus GetSaveOrder(TOrder *AOrder, const QString &AsText) override;

    const QString &sSearchWord() const { return FsSearchWord; }

private:
    QString FsSearchWord; // no parsing step depends on it
};
