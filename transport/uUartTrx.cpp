#include "transport/uUartTrx.h"

#include "base/uPublic.h"
#include "log/uRichEditCtrl.h"

TUartTrx::TUartTrx(QObject *AOwner, const TTrxSettings &ASettings)
    : TTrx(AOwner, ASettings), FComm(new TCommCtrl(this))
{
    FComm->setOnMyRcvData(
        [this](TCommCtrl *ASender, const QByteArray &AData) { CommMyRcvData(ASender, AData); });
    // Also a port that vanished and was closed here: the window's open button must follow.
    FComm->setOnOpenStatusChanged([this](bool AbOpen) { DoActiveChanged(AbOpen); });
    GetCurrentDev();
}

TUartTrx::~TUartTrx()
{
    // The port goes before the registry: no late burst may reach a device being destroyed.
    FComm->setOnMyRcvData(nullptr);
    FComm->setOnOpenStatusChanged(nullptr);
    delete FComm;
    FComm = nullptr;
}

TDevice *TUartTrx::GetCurrentDev()
{
    TDevices &devices = GetDevices();
    if (devices.Count() > 0)
        return devices.GetItem(0);
    TDevice *dev = devices.Add();
    dev->setDbChecked(true);
    return dev;
}

QString TUartTrx::GetDevsCaption()
{
    return GetResStr(resUartEffectDevsHint);
}

void TUartTrx::SetTrxParam(const TTrxParam &AParam)
{
    const TrOpenCom *param = std::get_if<TrOpenCom>(&AParam);
    if (param == nullptr)
        return;
    FComm->setCommName(param->sComName);
    FComm->setBaudRate(param->BaudRate);
    FComm->setParity(param->Parity);
    FComm->setByteSize(param->ByteSize);
    FComm->setStopBits(param->StopBits);
    FComm->setFcType(param->FcType);
    FComm->setReadIntervalTimeout(param->iReadIntervalTimeout);
}

bool TUartTrx::GetIsActive()
{
    return FComm->OpenStatus();
}

bool TUartTrx::SetIsActive(bool AbActive)
{
    if (AbActive)
        FComm->Open();
    else
        FComm->Close();
    return FComm->OpenStatus() == AbActive;
}

TRichEditCtrl *TUartTrx::CreatLogCtrl(TLogSink *ARichEdit)
{
    TRichEditCtrl *console = FComm->CreatLogCtrl(ARichEdit);
    console->setShowStream(Settings().bShowStream);
    if (Settings().bDebugMode)
        console->setDataHexAscType(haUnknow);
    return console;
}

void TUartTrx::LogWarning(const QString &AsMsg)
{
    if (TRichEditCtrl *log = FComm->LogCtrl())
        log->AddWarn(AsMsg);
}

void TUartTrx::DoSendStr(TDevice *, const QString &AsStr)
{
    if (FComm->SendStr(TextToWire(AsStr, WireCodec())))
        DelayMs(int(CAfterSendWait.count()));
}

void TUartTrx::CommMyRcvData(TCommCtrl *, const QByteArray &AData)
{
    // The whole burst is decoded at once so that multi-byte characters split across reads of
    // the port still come out whole; NUL bytes stay in the text, bytes the encoding cannot
    // read as "\xHH".
    PerformParseOrder(GetCurrentDev(), WireToText(AData, WireCodec()));
}
