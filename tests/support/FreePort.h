#pragma once
// Ports for one test run: other developers' tests run on this machine at the same time, so no
// test uses a fixed port on loopback.

#include <QtGlobal>

// A UDP port that nothing on this host uses on any address (checked on the wildcard address).
quint16 FreeUdpPort();
// A TCP port nobody listens on right now (checked on the wildcard address).
quint16 FreeTcpPort();
