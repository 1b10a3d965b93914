#pragma once
// Secrets never reach a log: the Wi-Fi key of a station command ("AT+WSTA=ssid,key") is
// replaced before the bytes are rendered as text or hexadecimal.

#include <QByteArray>

// Everything after the first comma of each "AT+WSTA=" up to the line's end becomes "******"
// (a fixed length, so the key's length is not shown either). A comma inside the network name
// therefore masks too much, never too little. Other bytes are left as they are.
QByteArray MaskSecrets(const QByteArray &ABytes);
