#pragma once
// Ties the server's life to the program that started it. A server left behind by a crashed
// owner would go on handing out the firmware to any host that asks, so we end when the owner
// does: the system signals us when the parent goes, and when our standard input is a pipe or a
// socket from the owner, its end (the owner's side closed, as at any exit, kill -9 included)
// counts as the owner gone too. That also covers an owner that died before we could ask for
// the signal. Standard input from a terminal or /dev/null is not watched: a server started by
// hand keeps running until it is stopped.

class OwnerWatch
{
public:
    // Asks for SIGTERM when the parent ends and decides whether standard input is watched.
    OwnerWatch();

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
