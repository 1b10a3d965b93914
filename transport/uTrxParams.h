#pragma once
// The transport parameter records that the main window hands to ISend::SetTrxParam, and the
// variant that carries them. Both live here (not beside their transports) so that the interface
// header needs neither transport.

#include <QString>
#include <QtGlobal>
#include <variant>

// The network transceiver's search settings.
struct TrUdpTrxParam
{
    QString _sSearchWord;     // the search word
    quint16 _iSearchPort = 0; // local port of every binding and destination port of the search
    quint16 _iBindPort = 0;   // filled with the search port by the main window; not used
};

// Serial flow control, in this order.
enum TFcType : quint8
{
    ftNone,
    ftRtcCts,
    ftXonXoff
};

// The serial transceiver's port settings.
struct TrOpenCom
{
    QString sComName;                  // port name, e.g. "ttyUSB0" or "/dev/pts/3"
    quint32 BaudRate = 115200;         // bits per second
    int Parity = 0;                    // 0..4: None, Odd, Even, Mark, Space
    int ByteSize = 3;                  // 0..3: 5..8 data bits
    int StopBits = 0;                  // 0..2: 1, 1.5, 2 stop bits
    quint32 iReadIntervalTimeout = 50; // milliseconds
    TFcType FcType = ftNone;
};

// What SetTrxParam receives; a transceiver ignores monostate and the other transport's record.
using TTrxParam = std::variant<std::monostate, TrUdpTrxParam, TrOpenCom>;
