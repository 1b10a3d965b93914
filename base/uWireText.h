#pragma once
// Text on the modules' wire. The network modules take 7-bit ASCII; the serial port carries the
// system's 8-bit encoding. A character the chosen encoding cannot hold would leave as '?' and
// change the value on the way, so senders ask UnsendableChars first and refuse such text.

#include <QByteArray>
#include <QString>

enum class TWireCodec
{
    Ascii,  // the network wire: characters U+0000..U+007F
    System  // the serial wire: the system's 8-bit encoding (UTF-8 on Linux)
};

// The characters of AsText that ACodec cannot carry as given, each named once in order of
// first appearance, e.g. "\"车\" (U+8F66), \"间\" (U+95F4)"; empty when all of it can be sent.
QString UnsendableChars(const QString &AsText, TWireCodec ACodec = TWireCodec::Ascii);

// Text to the bytes that go out. A character ACodec cannot carry becomes '?' (one per
// character, a surrogate pair counting as one); callers refuse such text before sending.
QByteArray TextToWire(const QString &AsText, TWireCodec ACodec = TWireCodec::Ascii);

// Received bytes to text: ASCII one character per byte, every byte from 128 upward U+FFFD.
QString WireToText(const QByteArray &ABytes);
