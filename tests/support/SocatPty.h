#pragma once
// A real pseudo-terminal pair made by socat for the serial tests: what one end writes, the other
// reads, as over a null-modem cable. Killing socat makes both ends vanish, like an unplugged
// USB adapter.

#include <QProcess>
#include <QString>

class SocatPty
{
public:
    ~SocatPty();

    // Whether socat is installed.
    static bool available();
    // Starts socat and waits until both ends exist and data flows. False on failure; see errors().
    bool start();
    // Ends socat (by its own pid) and waits for it.
    void kill();

    QString endA() const { return FEndA; }
    QString endB() const { return FEndB; }
    QString errors() const { return FErrors; }

private:
    QProcess FProcess;
    QString FEndA;
    QString FEndB;
    QString FErrors;
};
