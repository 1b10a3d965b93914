// BOOTP requests from any peer on the network: never a crash; a request is accepted only with
// the plain header, and the reply built from it changes nothing but op and the three addresses.

#include "FuzzText.h"
#include "fwup/bootp.h"

#include <QByteArray>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray datagram(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
    TBootpPacket pkt;
    if (!ParseBootpRequest(datagram, pkt))
        return 0;
    FUZZ_CHECK(datagram.size() == CBootpPacketSize);
    FUZZ_CHECK(pkt.ucOp == 1 && pkt.ucHType == 1 && pkt.ucHLen == 6 && pkt.ucHops == 0 &&
               pkt.usFlags == 0);
    FUZZ_CHECK(BootpMacStr(pkt).size() == 12);
    FUZZ_CHECK(BootpFwTag(pkt) == datagram.mid(44, 4));
    const QByteArray reply = BuildBootpReply(pkt, 0x0A000002u, 0x0A000001u);
    FUZZ_CHECK(reply.size() == CBootpPacketSize);
    for (int i = 0; i < CBootpPacketSize; ++i)
        if (i != 0 && (i < 12 || i >= 24))
            FUZZ_CHECK(reply[i] == datagram[i]);
    FUZZ_CHECK(reply[0] == 2);
    FUZZ_CHECK(qFromBigEndian<quint32>(reply.constData() + 20) == 0x0A000001u);
    return 0;
}
