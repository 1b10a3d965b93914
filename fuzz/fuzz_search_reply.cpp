// Search replies from any peer on the network: never a crash, and a device is registered only
// with an IPv4 address and a MAC address.

#include "FuzzText.h"
#include "model/uParseImpl.h"
#include "base/uPublic.h"
#include "model/uDevice.h"

namespace {

void Parse(const QString &AsText)
{
    TDevices devs;
    TMultiOrderParse parser(QStringLiteral("vanta-find"));
    TUdpBinding binding;
    binding.IP = QStringLiteral("127.0.0.1");
    binding.Port = 48899;
    binding.PeerIP = QStringLiteral("127.0.0.2");
    binding.PeerPort = 48899;
    binding.Index = 0;
    TDevice *dev = parser.AddNewDev(devs, AsText, binding);
    FUZZ_CHECK(devs.Count() == (dev != nullptr ? 1 : 0));
    if (dev == nullptr)
        return;
    FUZZ_CHECK(IsIPv4Str(dev->DsIp()));
    FUZZ_CHECK(IsMacStr(dev->DsMac()));
    FUZZ_CHECK(devs.GetDevByPeer(binding) == dev);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    Parse(FuzzUtf8(AData, ASize));
    Parse(FuzzLatin1(AData, ASize));
    return 0;
}
