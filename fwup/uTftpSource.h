#pragma once
// What a transfer sends: a regular file from an offset, or bytes in memory. The size is fixed
// when it is opened; a file that shrinks while it is sent makes reads fail rather than send
// something else.

#include <QByteArray>
#include <QString>
#include <deque>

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
    // Netascii: lines end in CR LF and a lone CR is CR NUL. The text is converted as its blocks
    // are read, in memory of a fixed size whatever the file's; opening counts the line ends once
    // to know the size.
    bool ToNetascii(quint16 &ACode, QString &AError);

    qint64 Size() const { return FSize; }
    // ALen bytes at APos (relative to the offset); false when the file can no longer give them.
    bool Read(qint64 APos, char *ABuf, int ALen);
    void Close();

private:
    // Where the converted text at Out begins in the file: at byte In, or (Half) at the second
    // byte of In's two-byte form.
    struct TMark
    {
        qint64 Out = 0;
        qint64 In = 0;
        bool Half = false;
    };
    // Bytes of the source as it is stored, from APos on: a pointer and how many follow it
    // (at least one), or null when the file can no longer give them.
    const char *RawAt(qint64 APos, qint64 &AAvail);
    bool ReadRaw(qint64 APos, char *ABuf, int ALen);
    bool ReadNetascii(qint64 APos, char *ABuf, int ALen);

    int FFd = -1;
    qint64 FOffset = 0;
    qint64 FRawSize = 0;
    qint64 FSize = 0;
    QByteArray FData;
    // Read-ahead of a file: blocks are asked for in order, so one system call serves many.
    QByteArray FCache;
    qint64 FCachePos = 0;
    qint64 FCacheLen = 0;
    bool FNetascii = false;
    // Block starts of the converted text recently read; a resend goes back at most a window.
    std::deque<TMark> FMarks;
};
