#pragma once
// What the serial tool bar shows: the PC's serial ports, and the port settings between their
// names and values.

#include "transport/uTrxParams.h"

#include <QString>
#include <QStringList>

// Setting values as the tool bar and the stored settings number them:
// parity 0..4 = None, Odd, Even, Mark, Space; data bits 0..3 = 5..8; stop bits 0..2 = 1, 1.5, 2.
constexpr int CParityCount = 5;
constexpr int CByteSizeCount = 4;
constexpr int CStopBitsCount = 3;

// Names of the PC's serial ports (e.g. "ttyUSB0"), in the order the system lists them.
QStringList GetCommPortList();
// Refills AList from GetCommPortList; the index of AsCurrent in it, or -1.
int FillCommPortList(QStringList &AList, const QString &AsCurrent);
// Refill AList with every name in value order; the index of AValue, or of the default
// ("None", "_8", "_1") when AValue is out of range.
int FillParityList(QStringList &AList, int AValue);
int FillByteSizeList(QStringList &AList, int AValue);
int FillStopBitsList(QStringList &AList, int AValue);
// Names: "None".."Space", "_5".."_8", "_1", "_1_5", "_2"; empty for a value out of range.
QString ParityName(int AValue);
QString ByteSizeName(int AValue);
QString StopBitsName(int AValue);
// Values of exact names; -1 for any other text.
int StrToParity(const QString &AsName);
int StrToByteSize(const QString &AsName);
int StrToStopBits(const QString &AsName);
// "FC" is RTS/CTS, "FCR" XON/XOFF, anything else none.
TFcType StrToFcType(const QString &AsName);
