#include "FileServer.h"

#include "ClientSocket.h"
#include "Console.h"
#include "OwnerWatch.h"
#include "RawFile.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {
constexpr std::size_t CBlockSize = 1024;
constexpr unsigned CMarksPerFlush = 16;
constexpr int CSendBuffer = 32 * 1024;

void putLittleEndian(unsigned char *to, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<unsigned char>(value >> (8 * i));
}
} // namespace

std::array<unsigned char, CHeaderSize> makeHeader(std::uint32_t checksum, std::int32_t size)
{
    std::array<unsigned char, CHeaderSize> header{};
    putLittleEndian(header.data(), checksum);
    putLittleEndian(header.data() + 8, static_cast<std::uint32_t>(size));
    return header;
}

FileServer::FileServer(int listenFd, ServedFile file, std::chrono::milliseconds sendTimeout,
                       Console &console, OwnerWatch &owner)
    : FiListenFd(listenFd), FFile(std::move(file)), FSendTimeout(sendTimeout), FConsole(console),
      FOwner(owner)
{
}

void FileServer::serveUntilOwnerGone()
{
    while (!FbOwnerGone) {
        FConsole.print("Waiting for client ...\n");
        int client = acceptClient();
        if (FbOwnerGone)
            break;
        if (client < 0) {
            FConsole.print("Fail to accept client connection\n");
            continue;
        }
        serveClient(client);
    }
    FConsole.print("The program that started us has ended; stopping\n");
}

// While idle, output the reader had no room for goes out as room appears, so the last lines of a
// transfer are never held back until the next client comes; and the owner's end is noticed.
int FileServer::acceptClient()
{
    for (;;) {
        // A descriptor of -1 is skipped by poll.
        pollfd watched[3] = {{FiListenFd, POLLIN, 0},
                             {FOwner.fd(), POLLIN, 0},
                             {FConsole.hasPending() ? FConsole.fd() : -1, POLLOUT, 0}};
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[1].revents != 0 && FOwner.ownerGone()) {
            FbOwnerGone = true;
            return -1;
        }
        if (watched[2].revents != 0)
            FConsole.flush();
        if (watched[0].revents != 0)
            break;
    }
    return accept4(FiListenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

void FileServer::serveClient(int client)
{
    FConsole.print("Accept client connection from %s\n", peerAddress(client).c_str());
    setSendTimeout(client, FSendTimeout);
    limitSendBuffer(client, CSendBuffer);
    if (FFile.checksum == 0 || sendHeader(client))
        sendFile(client);
    closeClient(client);
}

bool FileServer::sendHeader(int client)
{
    FConsole.print("Send checksum and file size first\n");
    const auto header = makeHeader(FFile.checksum, FFile.size);
    SendOutcome outcome = sendBlock(client, header.data(), header.size());
    FConsole.print("Send checksum byte %zu\n", outcome.sent);
    return outcome.peerTakesData;
}

// Once the client is gone or stalled, the rest of the file is neither read nor sent: nothing
// could arrive, and a stalled client would otherwise cost one send timeout per block. The total
// counts what the client was actually given.
void FileServer::sendFile(int client)
{
    RawFile file(FFile.path);
    if (!file.isOpen()) {
        FConsole.print("Fail to open file %s\n", FFile.path.c_str());
        return;
    }
    FConsole.print("Sending file... \n");
    unsigned long long total = 0;
    unsigned long long blocks = 0;
    unsigned char block[CBlockSize];
    std::size_t count;
    while ((count = file.read(block, sizeof block)) > 0) {
        SendOutcome outcome = sendBlock(client, block, count);
        total += outcome.sent;
        FConsole.progressDot();
        // The parent shows the transfer's progress from these marks, so they go out every few
        // blocks rather than only with the closing line; flush() never waits.
        if (++blocks % CMarksPerFlush == 0) {
            FConsole.flush();
            // Not one more block for anybody once the owner is gone.
            if (FOwner.checkNow()) {
                FbOwnerGone = true;
                break;
            }
        }
        if (!outcome.peerTakesData)
            break;
    }
    if (file.failed())
        FConsole.print("\nFail to read file %s", FFile.path.c_str());
    FConsole.print("\nTotal send %llu bytes\n", total);
}
