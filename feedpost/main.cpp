// Feedpost [--watch-stdin] PORT FILE [ADDRESS]: serves FILE to every TCP client on PORT (on
// ADDRESS only, when given), one client at a time, until killed or until the program that
// started it ends (with --watch-stdin, also when our standard input from it reaches its end).

#include "Checksum.h"
#include "Console.h"
#include "FileServer.h"
#include "Listener.h"
#include "OwnerWatch.h"
#include "RawFile.h"

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {
constexpr int CBacklog = 10;
constexpr auto CLastWordsLimit = std::chrono::seconds(2);

// Every way the program ends by itself is a failure; its message should still get out.
int fail(Console &console)
{
    console.flushWithin(CLastWordsLimit);
    return 1;
}

// Decimal text as the classic text-to-integer conversion reads it: no number gives 0, which
// lets the system choose the port. A number outside 0..65535 is no port: -1 for it, rather than
// listening on whatever its low 16 bits say.
int convertPort(const char *text)
{
    const long value = std::strtol(text, nullptr, 10);
    return value < 0 || value > 65535 ? -1 : static_cast<int>(value);
}

// A dotted IPv4 address in network byte order; nullopt for anything else (host names included:
// looking one up could wait on the network).
std::optional<std::uint32_t> convertAddress(const char *text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

int usage(Console &console, const char *program)
{
    console.print("Usage: %s [--watch-stdin] PORT FILE [ADDRESS]\n", program);
    return fail(console);
}

// Tests and sites with unusual links may set the stall limit in milliseconds; anything that is
// not a plain number between 1 ms and an hour leaves the default.
std::chrono::milliseconds sendTimeoutFromEnvironment()
{
    const char *text = std::getenv("FEEDPOST_SEND_TIMEOUT_MS");
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 7)
        return CDefaultSendTimeout;
    long value = std::strtol(text, nullptr, 10);
    if (value < 1 || value > 3'600'000)
        return CDefaultSendTimeout;
    return std::chrono::milliseconds(value);
}
} // namespace

int main(int argc, char *argv[])
{
    // Writes to a client or an output whose reader has gone must report EPIPE, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    const char *program = argc > 0 && argv[0] ? argv[0] : "Feedpost";
    // Only an owner that keeps a pipe to our standard input asks for it to be watched: from a
    // script, a heredoc or a CI step standard input ends at once and means nothing.
    const bool watchStdin = argc > 1 && std::strcmp(argv[1], "--watch-stdin") == 0;
    if (watchStdin) {
        --argc;
        ++argv;
    }
    OwnerWatch owner(watchStdin);
    Console console;

    if (argc != 3 && argc != 4)
        return usage(console, program);
    const int port = convertPort(argv[1]);
    const auto address = argc == 4 ? convertAddress(argv[3]) : std::optional(htonl(INADDR_ANY));
    if (port < 0 || !address)
        return usage(console, program);
    ServedFile served;
    served.path = argv[2];
    // A FIFO or a device would block the opening or never end; only a file's bytes are served.
    if (struct stat info; stat(served.path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        console.print("%s is not a regular file\n", served.path.c_str());
        return usage(console, program);
    }

    long long size = -1;
    {
        RawFile file(served.path);
        if (file.isOpen())
            size = file.sizeBySeekingToEnd();
    }
    if (size < 0) {
        console.print("Fail to open file %s\n", served.path.c_str());
        return fail(console);
    }
    // The header carries the size as a signed 32-bit number; a larger file would go out with a
    // wrong size that no module could make sense of.
    if (size > INT32_MAX) {
        console.print("File %s is too large to serve: %lld bytes, at most %d\n",
                      served.path.c_str(), size, INT32_MAX);
        return fail(console);
    }
    served.size = static_cast<std::int32_t>(size);

    const auto checksum = computeChecksum(served.path);
    if (!checksum) {
        console.print("Fail to compute checksum\n");
        return fail(console);
    }
    served.checksum = *checksum;
    console.print("%s():checksum 0x%x \n", "computeChecksum", served.checksum);

    const Listener listener = openListener(*address, static_cast<std::uint16_t>(port), CBacklog);
    switch (listener.failure) {
    case ListenFailure::None:
        break;
    case ListenFailure::Create:
        console.print("Can not create socket\n");
        return fail(console);
    case ListenFailure::Bind:
        console.print("Fail to bind socket address\n");
        return fail(console);
    case ListenFailure::Listen:
        console.print("Fail to listen on port %d\n", port);
        return fail(console);
    }
    console.print("Listening on port (%d) to send %s (%d bytes)\n\n", port, served.path.c_str(),
                  served.size);

    FileServer server(listener.fd, std::move(served), sendTimeoutFromEnvironment(), console, owner);
    server.serveUntilOwnerGone();
    console.flushWithin(CLastWordsLimit);
    return 0;
}
