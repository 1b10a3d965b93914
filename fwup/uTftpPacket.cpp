/*
 * Turns raw datagrams into fields and fields into datagrams, with 16-bit numbers going high byte
 * first through Get16 and Put16. Parsers check length and opcode before they fill an output, and
 * walk strings with NextString, which moves a position past each terminator. Request parsing also
 * validates options, so a bad value stays -1. Builders start from a two-byte opcode and append the
 * rest; no state is kept between calls.
 */
#include "fwup/uTftpPacket.h"

#include <cstring>

namespace {

// The casts to quint8 matter where char is signed: without them a byte such as 0xFF would
// sign-extend and spoil the result. Bytes 0x02 0x01 give 513. The caller must have checked that
// two bytes are there.
quint16 Get16(const char *AData)
{
    return static_cast<quint16>((static_cast<quint8>(AData[0]) << 8) |
                                static_cast<quint8>(AData[1]));
}

void Put16(char *ABuf, quint16 AValue)
{
    ABuf[0] = static_cast<char>(AValue >> 8);
    ABuf[1] = static_cast<char>(AValue & 0xFF);
}

QByteArray Header(quint16 AOpcode)
{
    QByteArray out(2, '\0');
    Put16(out.data(), AOpcode);
    return out;
}

// One NUL-terminated string starting at APos; false when no terminator is left in the datagram.
bool NextString(const char *AData, std::size_t ALen, std::size_t &APos, QByteArray &AOut)
{
    // Both are unsigned, so ALen - APos below would wrap to a huge length if the position had
    // passed the end.
    if (APos >= ALen)
        return false;
    const void *nul = std::memchr(AData + APos, '\0', ALen - APos);
    if (nul == nullptr)
        return false;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char *>(nul) - AData);
    AOut = QByteArray(AData + APos, static_cast<qsizetype>(end - APos));
    // Moves past the terminator only on success. Two NULs in a row give an empty string and true,
    // so callers test for emptiness themselves.
    APos = end + 1;
    return true;
}

// Decimal digits only, no sign, no overflow; -1 when not a number in [AMin, AMax].
qint64 OptionNumber(const QByteArray &AValue, qint64 AMin, qint64 AMax)
{
    // Eighteen digits stay below 10^18, which fits a qint64, so the loop cannot overflow.
    if (AValue.isEmpty() || AValue.size() > 18)
        return -1;
    qint64 n = 0;
    for (char c : AValue) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n >= AMin && n <= AMax ? n : -1;
}

void TakeOption(TTftpOptions &AOpts, const QByteArray &AName, const QByteArray &AValue)
{
    const QByteArray name = AName.toLower();
    // The first occurrence of an option counts; repeats are ignored.
    if (name == "blksize" && AOpts.BlkSize < 0)
        AOpts.BlkSize = static_cast<int>(OptionNumber(AValue, CTftpMinBlkSize, CTftpMaxBlkSize));
    else if (name == "tsize" && AOpts.TSize < 0)
        AOpts.TSize = OptionNumber(AValue, 0, Q_INT64_C(999999999999999999));
    else if (name == "timeout" && AOpts.Timeout < 0)
        AOpts.Timeout = static_cast<int>(OptionNumber(AValue, 1, 255));
    else if (name == "windowsize" && AOpts.WindowSize < 0)
        AOpts.WindowSize = static_cast<int>(OptionNumber(AValue, 1, 65535));
}

TTftpParsedRequest Refuse(quint16 ACode, const QString &AText)
{
    TTftpParsedRequest r;
    r.ErrorCode = ACode;
    r.ErrorText = AText;
    return r;
}

} // namespace

quint16 TftpOpcode(const char *AData, std::size_t ALen)
{
    return ALen < 2 ? 0 : Get16(AData);
}

TTftpParsedRequest ParseTftpRequest(const char *AData, std::size_t ALen)
{
    const quint16 op = TftpOpcode(AData, ALen);
    if (op != toRrq && op != toWrq)
        return Refuse(teIllegalOperation, QStringLiteral("Illegal TFTP operation"));
    // Skips the opcode. With file "a" and mode "octet" the position goes 2, 4, 10, and options
    // start there.
    std::size_t pos = 2;
    QByteArray file, mode;
    if (!NextString(AData, ALen, pos, file) || file.isEmpty())
        return Refuse(teIllegalOperation, QStringLiteral("Malformed request: no file name"));
    if (!NextString(AData, ALen, pos, mode) || mode.isEmpty())
        return Refuse(teIllegalOperation, QStringLiteral("Malformed request: no transfer mode"));
    mode = mode.toLower();
    if (mode != "octet" && mode != "netascii")
        return Refuse(teIllegalOperation, QStringLiteral("Unsupported transfer mode"));

    TTftpParsedRequest r;
    r.Ok = true;
    r.Opcode = op;
    r.FileName = file;
    r.Mode = mode;
    QByteArray name, value;
    // The order of the tests matters: a name is read before its value, and a name left without a
    // value never reaches TakeOption.
    while (NextString(AData, ALen, pos, name) && !name.isEmpty() &&
           NextString(AData, ALen, pos, value))
        TakeOption(r.Options, name, value);
    return r;
}

bool ParseTftpAck(const char *AData, std::size_t ALen, quint16 &ABlock)
{
    if (ALen < 4 || Get16(AData) != toAck)
        return false;
    ABlock = Get16(AData + 2);
    return true;
}

bool ParseTftpError(const char *AData, std::size_t ALen, quint16 &ACode, QByteArray &AMessage)
{
    if (ALen < 4 || Get16(AData) != toError)
        return false;
    ACode = Get16(AData + 2);
    const char *text = AData + 4;
    // With exactly four bytes the search covers nothing, finds no terminator, and the message
    // comes out empty.
    const void *nul = std::memchr(text, '\0', ALen - 4);
    const std::size_t len =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nul) - text) : ALen - 4;
    AMessage = QByteArray(text, static_cast<qsizetype>(len));
    return true;
}

bool ParseTftpData(const char *AData, std::size_t ALen, quint16 &ABlock, const char *&APayload,
                   std::size_t &APayloadLen)
{
    if (ALen < 4 || Get16(AData) != toData)
        return false;
    ABlock = Get16(AData + 2);
    // No copy: the payload is valid only while the caller's buffer is. A length of zero is
    // accepted, as a file whose size is a multiple of the block size ends with an empty block.
    APayload = AData + 4;
    APayloadLen = ALen - 4;
    return true;
}

bool ParseTftpOack(const char *AData, std::size_t ALen,
                   std::vector<std::pair<QByteArray, QByteArray>> &AOptions)
{
    if (ALen < 2 || Get16(AData) != toOack)
        return false;
    AOptions.clear();
    std::size_t pos = 2;
    QByteArray name, value;
    while (NextString(AData, ALen, pos, name) && !name.isEmpty() &&
           NextString(AData, ALen, pos, value))
        AOptions.emplace_back(name, value);
    return pos >= ALen;
}

void PutTftpDataHeader(char *ABuf, quint16 ABlock)
{
    Put16(ABuf, toData);
    Put16(ABuf + 2, ABlock);
}

QByteArray BuildTftpAck(quint16 ABlock)
{
    QByteArray out = Header(toAck);
    // Grows to four bytes first, since Put16 writes into space that must already exist.
    out.append(2, '\0');
    Put16(out.data() + 2, ABlock);
    return out;
}

QByteArray BuildTftpError(quint16 ACode, const QByteArray &AMessage)
{
    QByteArray out = Header(toError);
    out.append(2, '\0');
    Put16(out.data() + 2, ACode);
    // A message never carries a NUL of its own: it would end the string early.
    QByteArray msg = AMessage.left(200);
    // One byte replaces one byte, so the packet stays within 2 + 2 + 200 + 1 = 205 bytes.
    msg.replace('\0', '?');
    out.append(msg);
    out.append('\0');
    return out;
}

QByteArray BuildTftpOack(const std::vector<std::pair<QByteArray, QByteArray>> &AOptions)
{
    QByteArray out = Header(toOack);
    for (const auto &[name, value] : AOptions) {
        out.append(name).append('\0');
        out.append(value).append('\0');
    }
    return out;
}

QByteArray BuildTftpRequest(quint16 AOpcode, const QByteArray &AFileName, const QByteArray &AMode,
                            const std::vector<std::pair<QByteArray, QByteArray>> &AOptions)
{
    QByteArray out = Header(AOpcode);
    out.append(AFileName).append('\0');
    out.append(AMode).append('\0');
    for (const auto &[name, value] : AOptions) {
        out.append(name).append('\0');
        out.append(value).append('\0');
    }
    return out;
}

QString TftpPrintable(const QByteArray &ABytes, int AMaxLen)
{
    QString out;
    for (char c : ABytes) {
        // Checked before each byte, so an escape is never split: at 128, 127 characters plus a
        // four-character escape make 131 before the dots.
        if (out.size() >= AMaxLen) {
            out += QLatin1String("...");
            break;
        }
        const auto u = static_cast<quint8>(c);
        // The backslash is escaped too, so a literal \x in the input cannot pass for an escape.
        if (u >= 0x20 && u < 0x7F && u != '\\')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}
