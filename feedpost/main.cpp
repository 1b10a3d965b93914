// Feedpost PORT FILE: serves FILE to every TCP client on PORT, one client at a time, until killed.

#include "Checksum.h"
#include "Console.h"
#include "FileServer.h"
#include "Listener.h"
#include "RawFile.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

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
    Console console;

    const char *program = argc > 0 && argv[0] ? argv[0] : "Feedpost";
    if (argc != 3) {
        console.print("Usage: %s PORT FILE\n", program);
        return fail(console);
    }
    const int port = convertPort(argv[1]);
    if (port < 0) {
        console.print("Usage: %s PORT FILE\n", program);
        return fail(console);
    }
    ServedFile served;
    served.path = argv[2];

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

    const Listener listener = openListener(static_cast<std::uint16_t>(port), CBacklog);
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

    FileServer server(listener.fd, std::move(served), sendTimeoutFromEnvironment(), console);
    server.serveForever();
}
