#pragma once
// What a transfer sends: a regular file from an offset, or bytes in memory. The size is fixed
// when it is opened; a file that shrinks while it is sent makes reads fail rather than send
// something else.

#include <QByteArray>
#include <QString>

class TTftpSource
{
public:
    TTftpSource() = default;
    ~TTftpSource();
    TTftpSource(const TTftpSource &) = delete;
    TTftpSource &operator=(const TTftpSource &) = delete;

    // Opens a regular file (never a device or pipe, which could block or never end) and serves
    // it from AOffset. False with AError (and an error code for the peer) when it cannot.
    bool OpenFile(const QString &APath, qint64 AOffset, quint16 &ACode, QString &AError);
    bool OpenData(const QByteArray &AData, qint64 AOffset, quint16 &ACode, QString &AError);
    // Netascii: lines end in CR LF and a lone CR is CR NUL; the converted text is served from
    // memory, so only files of a modest size are accepted.
    bool ToNetascii(quint16 &ACode, QString &AError);

    qint64 Size() const { return FSize; }
    // ALen bytes at APos (relative to the offset); false when the file can no longer give them.
    bool Read(qint64 APos, char *ABuf, int ALen);
    void Close();

private:
    int FFd = -1;
    qint64 FOffset = 0;
    qint64 FSize = 0;
    QByteArray FData;
    // Read-ahead of a file: blocks are asked for in order, so one system call serves many.
    QByteArray FCache;
    qint64 FCachePos = 0;
    qint64 FCacheLen = 0;
};
