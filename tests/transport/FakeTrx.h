#pragma once
// A transceiver without a wire: DoSendStr records what would go out, and can run a hook that
// answers at once, as a module would while the serial send waits with the event loop running.

#include "StubTrx.h"

#include <functional>
#include <vector>

class TFakeTrx : public TStubTrx
{
public:
    struct TSent
    {
        TDevice *Dev;
        QString Text;
    };
    std::vector<TSent> Sent;
    std::function<void(TDevice *ADev, const QString &AsStr)> OnSend;

    int SentTo(const TDevice *ADev) const
    {
        int n = 0;
        for (const TSent &s : Sent)
            n += s.Dev == ADev ? 1 : 0;
        return n;
    }

protected:
    void DoSendStr(TDevice *ADev, const QString &AsStr) override
    {
        Sent.push_back({ADev, AsStr});
        if (OnSend)
            OnSend(ADev, AsStr);
    }
};
