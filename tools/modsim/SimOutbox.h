#pragma once
// Holds a module's answers until they are due and sends them in the order they were posted,
// whatever the timers do: one timer for the head of the queue, never one per answer.

#include <QObject>
#include <deque>
#include <functional>

class QTimer;

// Milliseconds on a monotonic clock, the one the fault plans are given.
qint64 simClockMs();

class SimOutbox : public QObject
{
public:
    explicit SimOutbox(QObject *parent = nullptr);

    // Sends at dueMs (at once when it is due and nothing waits before it). Due times must not
    // go down from one post to the next.
    void post(qint64 dueMs, std::function<void()> send);

private:
    struct Item
    {
        qint64 dueMs;
        std::function<void()> send;
    };

    void flush();

    std::deque<Item> FQueue;
    QTimer *FTimer;
};
