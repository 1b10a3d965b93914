#include "Listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Listener openListener(std::uint32_t address, std::uint16_t port, int backlog)
{
    Listener listener;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        listener.failure = ListenFailure::Create;
        return listener;
    }
    // Each served client leaves our side in TIME_WAIT (we close first), so without this a
    // restart on the same port fails for a minute. On this platform it does not let us bind over
    // another program that is listening on the port: that still fails as it should.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        listener.failure = ListenFailure::Bind;
        return listener;
    }
    if (listen(fd, backlog) != 0) {
        close(fd);
        listener.failure = ListenFailure::Listen;
        return listener;
    }
    listener.fd = fd;
    return listener;
}
