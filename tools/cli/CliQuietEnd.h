#pragma once
// Ends a listening wait once the answers have stopped. Modules answer a search or a raw text
// within milliseconds of each other, so a short quiet gap after the last answer says that no
// more are coming, long before the wait's upper bound. A floor after the last datagram sent
// gives a slow module its time in a search; and nothing ends before the caller allows it (what it
// looks for answered, every datagram went out), so an answer that is merely late is not cut off
// when nothing else came either.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class QEventLoop;

class TCliQuietEnd : public QObject
{
public:
    // The least time a search listens after its last datagram: a Wi-Fi module hears a
    // broadcast only at its access point's next beacon, about 100 ms apart.
    static constexpr std::chrono::milliseconds CSearchFloor{200};

    // AGap after the last answer, and AFloor (at least the gap) after the last datagram sent.
    // A zero gap never ends the loop: the caller's upper bound does.
    TCliQuietEnd(QEventLoop &ALoop, std::chrono::milliseconds AGap,
                 std::chrono::milliseconds AFloor = {});

    void Sent();  // a datagram went out just now
    void Heard(); // something arrived just now
    // Once allowed and no longer sending, the loop quits as soon as both the gap and the floor
    // have passed.
    void Allow();
    // While more datagrams are to go out (a paced sweep), nothing ends.
    void setSending(bool AbSending);
    // True when this object ended the loop.
    bool Ended() const { return FbEnded; }

private:
    void Check();

    QEventLoop &FLoop;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FiGapMs;
    qint64 FiFloorMs;
    qint64 FiLastSentMs = 0;
    qint64 FiLastHeardMs = 0;
    bool FbAllowed = false;
    bool FbSending = false;
    bool FbEnded = false;
};
