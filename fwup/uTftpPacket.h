#pragma once
// TFTP packets (RFC 1350, options RFC 2347/2348/2349, windowsize RFC 7440): pure parsing and
// building, no sockets. Parsers look only inside the bytes they are given.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

enum TTftpOpcode : quint16
{
    toRrq = 1,
    toWrq = 2,
    toData = 3,
    toAck = 4,
    toError = 5,
    toOack = 6,
};

enum TTftpErrorCode : quint16
{
    teNotDefined = 0,
    teFileNotFound = 1,
    teAccessViolation = 2,
    teDiskFull = 3,
    teIllegalOperation = 4,
    teUnknownTid = 5,
    teFileExists = 6,
    teNoSuchUser = 7,
    teOptionRefused = 8,
};

constexpr int CTftpDefaultBlkSize = 512;
constexpr int CTftpMinBlkSize = 8;
constexpr int CTftpMaxBlkSize = 65464;
constexpr int CTftpHeaderSize = 4;

// The options a client asked for; -1 where it did not ask or the value was not valid (an invalid
// option is left out of the answer, as if it had not been sent).
struct TTftpOptions
{
    int BlkSize = -1;    // 8..65464
    qint64 TSize = -1;   // >= 0
    int Timeout = -1;    // seconds, 1..255
    int WindowSize = -1; // 1..65535

    bool Any() const { return BlkSize > 0 || TSize >= 0 || Timeout > 0 || WindowSize > 0; }
};

struct TTftpParsedRequest
{
    bool Ok = false;
    quint16 Opcode = 0;                     // toRrq or toWrq when Ok
    QByteArray FileName;                    // raw bytes as sent, never empty when Ok
    QByteArray Mode;                        // lower case: "octet" or "netascii"
    TTftpOptions Options;                   // only meaningful for a read request
    quint16 ErrorCode = teIllegalOperation; // when not Ok: what to answer
    QString ErrorText;                      // when not Ok: why, for the answer and the log
};

// Opcode of a datagram, 0 when it is shorter than two bytes.
quint16 TftpOpcode(const char *AData, std::size_t ALen);

// RRQ or WRQ: "filename\0mode\0" then option name/value pairs. Options end at the first
// incomplete pair or empty name, so padding after the last option is tolerated.
TTftpParsedRequest ParseTftpRequest(const char *AData, std::size_t ALen);
inline TTftpParsedRequest ParseTftpRequest(const QByteArray &AData)
{
    return ParseTftpRequest(AData.constData(), static_cast<std::size_t>(AData.size()));
}

// ACK: exactly an opcode and a block number (trailing bytes are tolerated, as some clients pad).
bool ParseTftpAck(const char *AData, std::size_t ALen, quint16 &ABlock);
// ERROR: code and message (the message may lack its terminator; it ends at the datagram's end).
bool ParseTftpError(const char *AData, std::size_t ALen, quint16 &ACode, QByteArray &AMessage);
// DATA: block number and payload view into AData.
bool ParseTftpData(const char *AData, std::size_t ALen, quint16 &ABlock, const char *&APayload,
                   std::size_t &APayloadLen);
// OACK: the option pairs as sent.
bool ParseTftpOack(const char *AData, std::size_t ALen,
                   std::vector<std::pair<QByteArray, QByteArray>> &AOptions);

// Writes the DATA header for ABlock in front of a payload already placed at ABuf + 4.
void PutTftpDataHeader(char *ABuf, quint16 ABlock);
QByteArray BuildTftpAck(quint16 ABlock);
QByteArray BuildTftpError(quint16 ACode, const QByteArray &AMessage);
QByteArray BuildTftpOack(const std::vector<std::pair<QByteArray, QByteArray>> &AOptions);
QByteArray BuildTftpRequest(quint16 AOpcode, const QByteArray &AFileName, const QByteArray &AMode,
                            const std::vector<std::pair<QByteArray, QByteArray>> &AOptions = {});

// Bytes from the network made safe for a log line: printable ASCII as is, everything else as
// \xHH, cut at AMaxLen characters with "..." appended.
QString TftpPrintable(const QByteArray &ABytes, int AMaxLen = 128);
