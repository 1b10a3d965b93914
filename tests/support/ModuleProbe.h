#pragma once
// Asks a simulated module directly, over a socket of the test's own, so that no code of the tool
// stands between the test and the module's bytes.

#include <QByteArray>
#include <QString>

// The module's answer at AsIp:APort to "AT+<ACmd>", or "no answer" / "bind failed".
QByteArray AskModule(const QString &AsIp, quint16 APort, const QByteArray &ACmd);
