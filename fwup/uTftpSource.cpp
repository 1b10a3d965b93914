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

constexpr qint64 CMaxNetasciiSize = 32 * 1024 * 1024;
constexpr qint64 CReadAhead = 256 * 1024;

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
    FFd = -1;
    FData.clear();
    FCache.clear();
    FCacheLen = 0;
    FSize = 0;
}

bool TTftpSource::OpenFile(const QString &APath, qint64 AOffset, quint16 &ACode, QString &AError)
{
    Close();
    const QByteArray name = QFile::encodeName(APath);
    // Non-blocking so that a FIFO put in place of the file cannot hang the opening.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        ACode = err == EACCES || err == EPERM ? teAccessViolation : teFileNotFound;
        AError = ACode == teAccessViolation ? QStringLiteral("Access violation")
                                            : QStringLiteral("File not found");
        return false;
    }
    struct stat st
    {
    };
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
    FSize = st.st_size - AOffset;
    return true;
}

bool TTftpSource::OpenData(const QByteArray &AData, qint64 AOffset, quint16 &ACode, QString &AError)
{
    Close();
    if (BadOffset(AOffset, AData.size(), ACode, AError))
        return false;
    FData = AData.mid(AOffset);
    FSize = FData.size();
    return true;
}

bool TTftpSource::ToNetascii(quint16 &ACode, QString &AError)
{
    if (FSize > CMaxNetasciiSize) {
        ACode = teNotDefined;
        AError = QStringLiteral("File too large for netascii; use octet mode");
        return false;
    }
    QByteArray raw(FSize, Qt::Uninitialized);
    if (!Read(0, raw.data(), static_cast<int>(FSize))) {
        ACode = teNotDefined;
        AError = QStringLiteral("Read error");
        return false;
    }
    QByteArray text;
    text.reserve(raw.size() + raw.size() / 16);
    for (char c : raw) {
        if (c == '\n')
            text.append("\r\n", 2);
        else if (c == '\r')
            text.append("\r\0", 2);
        else
            text.append(c);
    }
    Close();
    FData = text;
    FSize = text.size();
    return true;
}

bool TTftpSource::Read(qint64 APos, char *ABuf, int ALen)
{
    if (APos < 0 || ALen < 0 || APos + ALen > FSize)
        return false;
    if (FFd < 0) {
        std::memcpy(ABuf, FData.constData() + APos, static_cast<std::size_t>(ALen));
        return true;
    }
    if (APos < FCachePos || APos + ALen > FCachePos + FCacheLen) {
        const qint64 want = std::min<qint64>(std::max<qint64>(CReadAhead, ALen), FSize - APos);
        if (FCache.size() < want)
            FCache.resize(want);
        qint64 done = 0;
        FCacheLen = 0;
        while (done < want) {
            const ssize_t n =
                ::pread(FFd, FCache.data() + done, static_cast<std::size_t>(want - done),
                        static_cast<off_t>(FOffset + APos + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // the file shrank: never send something else in its place
            done += n;
        }
        FCachePos = APos;
        FCacheLen = want;
    }
    std::memcpy(ABuf, FCache.constData() + (APos - FCachePos), static_cast<std::size_t>(ALen));
    return true;
}
