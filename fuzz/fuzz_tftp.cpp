// TFTP requests and transfer packets from any peer: never a read past the end, and what the
// parser accepts is a well-formed request that builds back to an equivalent one. The same bytes
// as a file sent in netascii: converted block by block, with a window read again, it is always
// the text converted whole.

#include "FuzzText.h"
#include "fwup/uTftpPacket.h"
#include "fwup/uTftpSource.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace {

void CheckNetascii(const QByteArray &ARaw)
{
    QByteArray whole;
    for (const char c : ARaw)
        whole += c == '\n'   ? QByteArray("\r\n")
                 : c == '\r' ? QByteArray("\r\0", 2)
                             : QByteArray(1, c);
    const int blkSize = ARaw.isEmpty() ? 8 : 1 + quint8(ARaw.at(0)) % 64;
    TTftpSource src;
    quint16 code = 0;
    QString error;
    FUZZ_CHECK(src.OpenData(ARaw, 0, code, error) && src.ToNetascii(code, error));
    FUZZ_CHECK(src.Size() == whole.size());
    QByteArray got, block(blkSize, '\0');
    for (qint64 pos = 0; pos < src.Size(); pos += blkSize) {
        const int len = static_cast<int>(std::min<qint64>(blkSize, src.Size() - pos));
        FUZZ_CHECK(src.Read(pos, block.data(), len));
        got += block.left(len);
        const qint64 back = pos - 3 * blkSize;
        if (back >= 0 && (pos / blkSize) % 4 == 3) {
            FUZZ_CHECK(src.Read(back, block.data(), blkSize));
            FUZZ_CHECK(block == whole.mid(back, blkSize));
        }
    }
    FUZZ_CHECK(got == whole);
}

} // namespace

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
    CheckNetascii(QByteArray(data, static_cast<qsizetype>(ASize)));
    return 0;
}
