#pragma once
// Serves one file to every client that connects, one client at a time: a 12-byte header
// (checksum, 0, size; little-endian), then the file read anew in blocks of up to 1024 bytes,
// one send per block, then the connection is closed.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

class Console;
class OwnerWatch;

struct ServedFile
{
    std::string path;
    std::uint32_t checksum = 0; // taken at start-up; a file replaced later keeps this header
    std::int32_t size = 0;
};

// How long one send may wait for the client to take data before the client counts as gone.
// It only runs out when the client has taken nothing at all for that long: our send buffer and
// its receive window are both full. A live module pauses like that while it erases flash, or
// while a weak Wi-Fi link retransmits (TCP backs off to many seconds per retry); a vanished one
// (powered off, out of range) never acknowledges again, and without a limit TCP keeps retrying for
// about a quarter of an hour while the next clients wait in the backlog. A minute covers the
// slow-but-alive cases with a wide margin and still frees the server in reasonable time.
constexpr std::chrono::milliseconds CDefaultSendTimeout{60'000};

constexpr std::size_t CHeaderSize = 12;
std::array<unsigned char, CHeaderSize> makeHeader(std::uint32_t checksum, std::int32_t size);

class FileServer
{
public:
    FileServer(int listenFd, ServedFile file, std::chrono::milliseconds sendTimeout,
               Console &console, OwnerWatch &owner);

    // Serves client after client; returns once the owner is gone.
    void serveUntilOwnerGone();

private:
    int acceptClient();
    void serveClient(int client);
    bool sendHeader(int client);
    void sendFile(int client);

    int FiListenFd;
    ServedFile FFile;
    std::chrono::milliseconds FSendTimeout;
    Console &FConsole;
    OwnerWatch &FOwner;
    bool FbOwnerGone = false;
};
