#pragma once
// Ties the server's life to the program that started it. A server left behind by a crashed
// owner would go on handing out the firmware to any host that asks, so we end when the owner
// does: the system signals us when the parent goes, and when the owner asks for it
// (--watch-stdin) and our standard input is a pipe or a socket from it, its end (the owner's
// side closed, as at any exit, kill -9 included) counts as the owner gone too. That also covers
// an owner that died before we could ask for the signal. Otherwise standard input is not
// watched: a script or a CI step whose standard input is empty keeps its server until it stops
// it.

class OwnerWatch
{
public:
    // Asks for SIGTERM when the parent ends; with AbWatchStdin, standard input is watched when
    // it is a pipe or a socket.
    explicit OwnerWatch(bool AbWatchStdin);

    // Descriptor to poll for the owner's end (POLLIN), or -1 when there is none to watch.
    int fd() const { return FiFd; }
    // Called when fd() polled readable: true when the owner is gone. Anything the owner wrote
    // is read and dropped.
    bool ownerGone();
    // Looks without waiting; true when the owner is gone.
    bool checkNow();

private:
    int FiFd = -1;
};
