#pragma once
// Standard output that never holds up serving. The parent does not read our output, a terminal
// can be paused or slow, and a pipe can fill up or lose its reader; none of that may stall a
// transfer or end the program. So text is queued and written only as far as the output takes it
// without waiting; the rest goes out at the next line or while we wait for a client.

#include <chrono>
#include <cstddef>
#include <string>

class Console
{
public:
    Console();
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Queues the text; a text with a line end is pushed out at once (as far as it goes).
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Queues one progress mark without pushing it out: marks travel with the next line.
    void progressDot();
    // Writes what the output takes without waiting.
    void flush();
    // Gives the output up to `limit` to take the rest; for the last words before exiting.
    void flushWithin(std::chrono::milliseconds limit);

    bool hasPending() const { return FiWritten < FsPending.size(); }
    // The descriptor to watch for room (POLLOUT) while idle.
    int fd() const { return FiFd; }

private:
    void append(const char *text, std::size_t length);

    int FiFd = 1;
    bool FbOwnFd = false;
    bool FbBroken = false;
    std::string FsPending;
    std::size_t FiWritten = 0;
};
