#include "ClientSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

void setSendTimeout(int client, std::chrono::milliseconds timeout)
{
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

void limitSendBuffer(int client, int bytes)
{
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

SendOutcome sendBlock(int client, const unsigned char *data, std::size_t size)
{
    SendOutcome outcome;
    while (outcome.sent < size) {
        // MSG_NOSIGNAL: a client that went away must cost us an error code, not the process.
        // No MSG_MORE: with our small send buffer a corked segment never fills, and every
        // buffer's worth then waited for the cork timer (17 MB took 11 s on loopback instead of
        // 0.1 s); Nagle already joins the blocks while data is in flight.
        ssize_t count = send(client, data + outcome.sent, size - outcome.sent, MSG_NOSIGNAL);
        if (count > 0) {
            outcome.sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EAGAIN: nothing taken for the whole send timeout; EPIPE, ECONNRESET: the client is gone.
        outcome.peerTakesData = false;
        break;
    }
    return outcome;
}

std::string peerAddress(int client)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char text[INET_ADDRSTRLEN] = "?";
    if (getpeername(client, reinterpret_cast<sockaddr *>(&peer), &length) == 0)
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

void closeClient(int client)
{
    // Bounded: a client that keeps sending must not keep us here.
    constexpr int CMaxDiscardReads = 256;
    char scratch[4096];
    for (int i = 0; i < CMaxDiscardReads; ++i) {
        if (recv(client, scratch, sizeof scratch, MSG_DONTWAIT) <= 0)
            break;
    }
    close(client);
}
