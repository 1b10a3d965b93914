#pragma once
// PingHost: does a host answer an ICMP echo request? No external program: an ICMP datagram
// socket (allowed to ordinary users by net.ipv4.ping_group_range), else a raw socket when the
// process has the privilege.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

constexpr std::chrono::milliseconds CPingTimeout{1000};

// True when a reply arrived within the time-out; false in every other case (bad address text,
// no socket, no reply). Only a dotted-quad IPv4 text is accepted: no name lookup, and nothing is
// sent for a text that does not parse. Blocks the calling thread for up to the time-out.
bool PingHost(const QString &AsIp, std::chrono::milliseconds ATimeout = CPingTimeout);

// The same off the calling thread; ADone runs on AContext's thread with the result, and not at
// all when AContext is gone by then. AContext must live on the application thread.
void PingHostAsync(const QString &AsIp, QObject *AContext, std::function<void(bool)> ADone,
                   std::chrono::milliseconds ATimeout = CPingTimeout);
