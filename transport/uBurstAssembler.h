#pragma once
// Cuts the byte stream of a serial port into bursts the way a read with an interval time-out
// does: a burst ends when the line stays quiet for longer than the time-out after its last byte,
// or when CMaxBurst bytes have gathered. The serial port hands over bytes in arbitrary pieces;
// the reply parser wants one burst per call.

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class TBurstAssembler : public QObject
{
public:
    using TBurstHandler = std::function<void(const QByteArray &)>;
    static constexpr int CMaxBurst = 1024;

    explicit TBurstAssembler(QObject *AParent = nullptr);

    void setOnBurst(TBurstHandler AHandler) { FOnBurst = std::move(AHandler); }
    std::chrono::milliseconds Interval() const;
    void setInterval(std::chrono::milliseconds AInterval); // applies from the next byte

    // Bytes just read from the port. Full bursts of CMaxBurst go out at once; the rest waits
    // for the gap.
    void Feed(const QByteArray &ABytes);
    // Hands out what has gathered (e.g. before the port closes), even without the gap.
    void Flush();
    // Drops what has gathered.
    void Clear();
    int Pending() const { return int(FBuffer.size()); }

private:
    void deliver(const QByteArray &ABurst);

    QTimer FGapTimer;
    QByteArray FBuffer;
    TBurstHandler FOnBurst;
};
