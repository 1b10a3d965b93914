/*
 * Drives one TCP socket through plain system calls, so that a test decides when to read, stall,
 * close or reset. A successful connectTo leaves the descriptor that reading, sending and closing
 * work on; close clears it together with the end and error marks, so one object can connect again
 * and again. Reads are bounded by poll and a deadline.
 */
#include "TestClient.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
sockaddr_in loopback(quint16 port, quint32 host)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(port);
    return address;
}
} // namespace

TestClient::~TestClient()
{
    close();
}

// True as soon as the kernel completes the handshake; the server may not have accepted yet and
// later meets a client that has already left.
bool TestClient::accepts(quint16 port, quint32 address)
{
    const sockaddr_in to = loopback(port, address);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
    ::close(fd);
    return connected;
}

bool TestClient::connectTo(quint16 port, int timeoutMs, quint32 host)
{
    close();
    QDeadlineTimer deadline(timeoutMs);
    const sockaddr_in address = loopback(port, host);
    while (!deadline.hasExpired()) {
        FiFd = socket(AF_INET, SOCK_STREAM, 0);
        if (FiReceiveBuffer > 0) // before connecting: only then does it bound the window
            setsockopt(FiFd, SOL_SOCKET, SO_RCVBUF, &FiReceiveBuffer, sizeof FiReceiveBuffer);
        if (::connect(FiFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return true;
        // A fresh socket is made for each attempt instead of reusing one whose connect failed.
        close();
        QThread::msleep(20); // the server is still starting; bounded by the deadline
    }
    return false;
}

QByteArray TestClient::read(qsizetype maxBytes, int timeoutMs)
{
    QByteArray data;
    QDeadlineTimer deadline(timeoutMs);
    char buffer[65536];
    while (FiFd >= 0 && data.size() < maxBytes && !FbAtEnd && FiReadError == 0) {
        pollfd readable{FiFd, POLLIN, 0};
        const int left = int(deadline.remainingTime());
        if (left <= 0 || poll(&readable, 1, left) <= 0)
            break;
        // Never takes more than was asked for: read(12) leaves the bytes behind the header in the
        // socket, where they still hold up the sender.
        const size_t wanted = size_t(qMin<qsizetype>(sizeof buffer, maxBytes - data.size()));
        const ssize_t count = recv(FiFd, buffer, wanted, 0);
        if (count > 0)
            data.append(buffer, count);
        else if (count == 0)
            FbAtEnd = true;
        else if (errno != EINTR)
            FiReadError = errno;
    }
    return data;
}

QByteArray TestClient::readToEnd(int timeoutMs)
{
    return read(256 * 1024 * 1024, timeoutMs);
}

bool TestClient::readableWithin(int waitMs)
{
    pollfd readable{FiFd, POLLIN, 0};
    return poll(&readable, 1, waitMs) > 0;
}

bool TestClient::sendText(const QByteArray &text)
{
    // MSG_NOSIGNAL turns a broken connection into a false result instead of a SIGPIPE that would
    // end the test.
    return send(FiFd, text.constData(), size_t(text.size()), MSG_NOSIGNAL) == text.size();
}

void TestClient::close()
{
    if (FiFd >= 0)
        ::close(FiFd);
    FiFd = -1;
    FbAtEnd = false;
    FiReadError = 0;
}

void TestClient::reset()
{
    if (FiFd >= 0) {
        linger abortive{1, 0};
        setsockopt(FiFd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    close();
}
