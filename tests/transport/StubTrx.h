#pragma once
// A transceiver without a transport: every ISend operation of a transport does nothing, so a
// subclass only says what a send does. Used by the queue tests.

#include "transport/uTRX.h"

class TStubTrx : public TTrx
{
public:
    TDevice *GetCurrentDev() override { return nullptr; }
    void SetCurrentDev(TDevice *) override {}
    QString GetDevsCaption() override { return {}; }
    void SetTrxParam(const TTrxParam &) override {}
    bool GetIsActive() override { return true; }
    bool SetIsActive(bool AbActive) override { return AbActive; }
    void Search() override {}
    TRichEditCtrl *CreatLogCtrl(TLogSink *) override { return nullptr; }

protected:
    TWireCodec WireCodec() const override { return TWireCodec::Ascii; }
    void LogWarning(const QString &) override {}
};
