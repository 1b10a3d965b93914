// TFTP requests and transfer packets from any peer: never a read past the end, and what the
// parser accepts is a well-formed request that builds back to an equivalent one.

#include "FuzzText.h"
#include "fwup/uTftpPacket.h"

#include <QByteArray>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    // A copy of exactly ASize bytes, so the sanitizer sees any read beyond the datagram.
    std::vector<char> buf(reinterpret_cast<const char *>(AData),
                          reinterpret_cast<const char *>(AData) + ASize);
    const char *data = buf.data();
    const TTftpParsedRequest r = ParseTftpRequest(data, ASize);
    if (r.Ok) {
        FUZZ_CHECK(r.Opcode == toRrq || r.Opcode == toWrq);
        FUZZ_CHECK(!r.FileName.isEmpty() && !r.FileName.contains('\0'));
        FUZZ_CHECK(r.Mode == "octet" || r.Mode == "netascii");
        FUZZ_CHECK(r.Options.BlkSize == -1 ||
                   (r.Options.BlkSize >= CTftpMinBlkSize && r.Options.BlkSize <= CTftpMaxBlkSize));
        FUZZ_CHECK(r.Options.WindowSize == -1 ||
                   (r.Options.WindowSize >= 1 && r.Options.WindowSize <= 65535));
        FUZZ_CHECK(r.Options.Timeout == -1 || (r.Options.Timeout >= 1 && r.Options.Timeout <= 255));
        const QByteArray again = BuildTftpRequest(r.Opcode, r.FileName, r.Mode);
        const TTftpParsedRequest r2 = ParseTftpRequest(again);
        FUZZ_CHECK(r2.Ok && r2.FileName == r.FileName && r2.Mode == r.Mode);
    } else {
        FUZZ_CHECK(!r.ErrorText.isEmpty());
    }
    quint16 block = 0, code = 0;
    QByteArray msg;
    const char *payload = nullptr;
    std::size_t payloadLen = 0;
    ParseTftpAck(data, ASize, block);
    if (ParseTftpError(data, ASize, code, msg))
        FUZZ_CHECK(static_cast<std::size_t>(msg.size()) + 4 <= ASize);
    if (ParseTftpData(data, ASize, block, payload, payloadLen))
        FUZZ_CHECK(payload + payloadLen == data + ASize);
    std::vector<std::pair<QByteArray, QByteArray>> options;
    ParseTftpOack(data, ASize, options);
    const QString shown = TftpPrintable(QByteArray(data, static_cast<qsizetype>(ASize)));
    for (QChar c : shown)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() < 0x7F);
    return 0;
}
