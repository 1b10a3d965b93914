#pragma once
// Sending to one connected client and letting it go.

#include <chrono>
#include <cstddef>
#include <string>

// A send call that waits longer than this for room ends the transfer: see CDefaultSendTimeout in
// FileServer.h.
void setSendTimeout(int client, std::chrono::milliseconds timeout);
// A small send buffer keeps "sent" close to what the client has taken, so the progress marks
// follow the module's download instead of filling the system's buffer in an instant.
void limitSendBuffer(int client, int bytes);

struct SendOutcome
{
    std::size_t sent = 0;      // bytes the calls reported as sent
    bool peerTakesData = true; // false once the client is gone or stopped taking data
};

// One send call for the block. Only when that call comes back cut short (a stop/continue of the
// process, or a client that took part of it before the timeout) is the rest sent after it, so a
// module never receives an image with a hole in it.
SendOutcome sendBlock(int client, const unsigned char *data, std::size_t size);

// Dotted IPv4 address of the peer, "?" when unknown.
std::string peerAddress(int client);

// Closing a socket that still holds unread input makes the system reset the connection and throw
// away whatever of the file is still queued for sending: a client that sent anything (a request
// line, say) would lose the end of its image. So input is discarded first, then the socket is
// closed normally and the queued data still reaches the client.
void closeClient(int client);
