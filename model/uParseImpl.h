#pragma once
// TMultiOrderParse: the one parser implementation, used both as search and as order parser.

#include "model/uParse.h"

class TMultiOrderParse : public IParseSearch, public IParseOrder
{
public:
    explicit TMultiOrderParse(const QString &AsSearchWord) : FsSearchWord(AsSearchWord) {}

    TDevice *AddNewDev(TDevices &ADevs, const QString &AsText,
                       const TUdpBinding &ABinding) override;
    std::vector<TOrder *> GetArrOrder(TDevice *ADev, const QString &AsText) override;
    TOrderStatus GetQueryOrder(TQueryOrder *AOrder, TOdrParams &AParams,
                               const QString &AsText) override;
    TOrderStatus GetSaveOrder(TOrder *AOrder, const QString &AsText) override;

    const QString &sSearchWord() const { return FsSearchWord; }

private:
    QString FsSearchWord; // no parsing step depends on it
};
