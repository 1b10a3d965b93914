#pragma once
// The listening socket: IPv4 TCP on one local address, or on every one.

#include <cstdint>

enum class ListenFailure
{
    None,
    Create,
    Bind,
    Listen
};

struct Listener
{
    int fd = -1;
    ListenFailure failure = ListenFailure::None;
};

// Port 0 lets the system choose a free port. `address` in network byte order; INADDR_ANY for
// every local address.
Listener openListener(std::uint32_t address, std::uint16_t port, int backlog);
