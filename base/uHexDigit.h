#pragma once
// The value of one hexadecimal digit, shared by the text helpers of this folder.

#include <QChar>

// 0..15, or -1 when AChar is not a hexadecimal digit (either case).
inline int HexDigitValue(QChar AChar)
{
    const ushort u = AChar.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
