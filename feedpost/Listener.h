#pragma once
// The listening socket: IPv4 TCP on every local address.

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

// Port 0 lets the system choose a free port.
Listener openListener(std::uint16_t port, int backlog);
