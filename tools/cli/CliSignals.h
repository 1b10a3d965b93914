#pragma once
// SIGINT, SIGTERM and SIGHUP while a long command runs: the command hears of the signal on its
// event loop, ends its work (stops the download servers it started) and reports what it has.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TCliSignalGuard : public QObject
{
public:
    // AOnSignal runs on the event loop with the signal's number, once per signal.
    explicit TCliSignalGuard(std::function<void(int)> AOnSignal, QObject *AParent = nullptr);
    // Restores the default handlers.
    ~TCliSignalGuard() override;

    bool Installed() const { return FbInstalled; }
    int Caught() const { return FiCaught; } // 0: none

private:
    std::function<void(int)> FOnSignal;
    QSocketNotifier *FNotifier = nullptr;
    bool FbInstalled = false;
    int FiCaught = 0;
};
