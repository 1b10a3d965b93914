/*
 * Gives a transfer random access by position to a file or to bytes in memory, either as stored or
 * converted to netascii on the fly. Opening fixes the size; netascii conversion is switched on
 * after that and changes the size, so it has to come before the size is used to count blocks. Both
 * read paths get their stored bytes through one function, which hides the read-ahead cache.
 * Reading changes the cache and the conversion marks, so an object serves one reader at a time.
 */
#include "fwup/uTftpSource.h"

#include "fwup/uTftpPacket.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 CReadAhead = 256 * 1024;
// More than the largest window, so a resend always finds the start of its first block.
constexpr std::size_t CMaxMarks = 4096;

// Returns true when the offset is bad. An offset equal to the size passes and leaves an empty
// source, which the transfer sends as one empty block.
bool BadOffset(qint64 AOffset, qint64 ASize, quint16 &ACode, QString &AError)
{
    if (AOffset >= 0 && AOffset <= ASize)
        return false;
    ACode = teNotDefined;
    AError = QStringLiteral("Offset %1 outside the file of %2 bytes").arg(AOffset).arg(ASize);
    return true;
}

} // namespace

TTftpSource::~TTftpSource()
{
    Close();
}

void TTftpSource::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    // Resetting the descriptor makes a second call harmless: a transfer closes its source when it
    // ends, and the destructor closes again.
    FFd = -1;
    FData.clear();
    FCache.clear();
    FCacheLen = 0;
    FSize = 0;
    FRawSize = 0;
    FNetascii = false;
    FMarks.clear();
}

bool TTftpSource::OpenFile(const QString &APath, qint64 AOffset, quint16 &ACode, QString &AError)
{
    Close();
    const QByteArray name = QFile::encodeName(APath);
    // Non-blocking so that a FIFO put in place of the file cannot hang the opening.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == EMFILE || err == ENFILE) {
            ACode = teNotDefined;
            AError = QStringLiteral("Server busy, try again later");
        } else if (err == EACCES || err == EPERM) {
            ACode = teAccessViolation;
            AError = QStringLiteral("Access violation");
        } else {
            ACode = teFileNotFound;
            AError = QStringLiteral("File not found");
        }
        return false;
    }
    struct stat st
    {
    };
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ACode = teFileNotFound;
        AError = QStringLiteral("Not a regular file");
        return false;
    }
    if (BadOffset(AOffset, st.st_size, ACode, AError)) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    FOffset = AOffset;
    FRawSize = FSize = st.st_size - AOffset;
    return true;
}

bool TTftpSource::OpenData(const QByteArray &AData, qint64 AOffset, quint16 &ACode, QString &AError)
{
    Close();
    if (BadOffset(AOffset, AData.size(), ACode, AError))
        return false;
    FData = AData.mid(AOffset);
    FRawSize = FSize = FData.size();
    return true;
}

// Each LF or CR becomes two bytes, so the converted size is the stored size plus their count:
// "a\nb\r" is 4 bytes and becomes 6.
bool TTftpSource::ToNetascii(quint16 &ACode, QString &AError)
{
    qint64 grows = 0;
    for (qint64 pos = 0; pos < FRawSize;) {
        qint64 avail = 0;
        const char *p = RawAt(pos, avail);
        if (p == nullptr) {
            ACode = teNotDefined;
            AError = QStringLiteral("Read error");
            return false;
        }
        grows += std::count_if(p, p + avail, [](char c) { return c == '\n' || c == '\r'; });
        pos += avail;
    }
    FNetascii = true;
    FSize = FRawSize + grows;
    FMarks.clear();
    return true;
}

const char *TTftpSource::RawAt(qint64 APos, qint64 &AAvail)
{
    if (APos < 0 || APos >= FRawSize)
        return nullptr;
    // No descriptor means the bytes are in memory, and everything from APos on is available at
    // once.
    if (FFd < 0) {
        AAvail = FRawSize - APos;
        return FData.constData() + APos;
    }
    if (APos < FCachePos || APos >= FCachePos + FCacheLen) {
        const qint64 want = std::min<qint64>(CReadAhead, FRawSize - APos);
        if (FCache.size() < want)
            FCache.resize(want);
        qint64 done = 0;
        // Emptied before reading, so that after a failure no position matches the half-overwritten
        // cache.
        FCacheLen = 0;
        while (done < want) {
            const ssize_t n =
                ::pread(FFd, FCache.data() + done, static_cast<std::size_t>(want - done),
                        static_cast<off_t>(FOffset + APos + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return nullptr; // the file shrank: never send something else in its place
            done += n;
        }
        FCachePos = APos;
        FCacheLen = want;
    }
    AAvail = FCachePos + FCacheLen - APos;
    return FCache.constData() + (APos - FCachePos);
}

// Loops because a block can straddle the end of the cache: with 1428-byte blocks read from the
// start, block 184 begins at 261324, takes 820 bytes up to 262144 and the other 608 after a
// refill.
bool TTftpSource::ReadRaw(qint64 APos, char *ABuf, int ALen)
{
    qint64 done = 0;
    while (done < ALen) {
        qint64 avail = 0;
        const char *p = RawAt(APos + done, avail);
        if (p == nullptr)
            return false;
        const qint64 n = std::min<qint64>(avail, ALen - done);
        std::memcpy(ABuf + done, p, static_cast<std::size_t>(n));
        done += n;
    }
    return true;
}

bool TTftpSource::Read(qint64 APos, char *ABuf, int ALen)
{
    if (APos < 0 || ALen < 0 || APos + ALen > FSize)
        return false;
    // The closing block of a size that is an exact multiple of the block size is empty and
    // succeeds without touching the file.
    if (ALen == 0)
        return true;
    return FNetascii ? ReadNetascii(APos, ABuf, ALen) : ReadRaw(APos, ABuf, ALen);
}

// Converts forward from the nearest block start at or before APos; blocks are read in order, so
// that is nearly always APos itself.
bool TTftpSource::ReadNetascii(qint64 APos, char *ABuf, int ALen)
{
    // Finds the first mark past APos; the one before it is the nearest start. With none before it,
    // conversion begins again at byte 0.
    auto it = std::upper_bound(
        FMarks.begin(), FMarks.end(), APos,
        [](qint64 APosition, const TMark &AMark) { return APosition < AMark.Out; });
    TMark at = it == FMarks.begin() ? TMark{} : *std::prev(it);
    qint64 out = at.Out;
    qint64 in = at.In;
    bool half = at.Half;
    const qint64 end = APos + ALen;
    while (out < end) {
        qint64 avail = 0;
        const char *p = RawAt(in, avail);
        if (p == nullptr)
            return false;
        // One byte of output per turn, at most avail input bytes per call.
        const char *const stop = p + avail;
        while (p < stop && out < end) {
            const char c = *p;
            char emit;
            // Second byte of a pair: LF after CR for a line end, NUL for a lone CR. Only here does
            // the input move past the character, so a block may end between the two and the next
            // one resumes with Half set.
            if (half) {
                emit = c == '\n' ? '\n' : '\0';
                half = false;
                ++p;
                ++in;
            } else if (c == '\n' || c == '\r') {
                emit = '\r';
                half = true;
            } else {
                emit = c;
                ++p;
                ++in;
            }
            // Output before APos is produced only to keep count and is dropped.
            if (out >= APos)
                ABuf[out - APos] = emit;
            ++out;
        }
    }
    // Marks are added only past the last one, which keeps them sorted for the binary search; a
    // resent block adds none.
    if (FMarks.empty() || FMarks.back().Out < end) {
        FMarks.push_back({end, in, half});
        if (FMarks.size() > CMaxMarks)
            FMarks.pop_front();
    }
    return true;
}
