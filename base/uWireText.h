#pragma once
// Text on the modules' wire. The network modules take 7-bit ASCII; the serial port carries the
// system's 8-bit encoding. A character the chosen encoding cannot hold would leave as '?' and
// change the value on the way, so senders ask UnsendableChars first and refuse such text.
//
// Received bytes become text that loses nothing ("wire text"): what the encoding decodes stays
// as its characters, a backslash is written "\\" and every other byte "\xHH" (upper-case digits).
// TextToWire reads these two escapes back, so a value read from a module goes back to it as the
// very same bytes, and a user may type "\xHH" for a byte no character stands for.

#include <QByteArray>
#include <QString>

enum class TWireCodec
{
    Ascii,  // the network wire: characters U+0000..U+007F
    System  // the serial wire: the system's 8-bit encoding (UTF-8 on Linux)
};

// The characters of AsText that ACodec cannot carry as given, each named once in order of
// first appearance, e.g. "\"车\" (U+8F66), \"间\" (U+95F4)"; empty when all of it can be sent.
// The escapes "\\" and "\xHH" are plain ASCII and always carried.
QString UnsendableChars(const QString &AsText, TWireCodec ACodec = TWireCodec::Ascii);

// Text to the bytes that go out: "\\" is one backslash, "\xHH" (either case) that very byte; a
// backslash that begins neither stands for itself, so a typed "C:\dir" still goes out as typed.
// Any other character ACodec cannot carry becomes '?' (one per character, a surrogate pair
// counting as one); callers refuse such text before sending.
QByteArray TextToWire(const QString &AsText, TWireCodec ACodec = TWireCodec::Ascii);

// Received bytes to wire text (see above): on the network every byte from 128 upward is
// "\xHH"; on the serial wire a byte sequence is a character only when the system encoding
// decodes it and writes it back byte for byte. Control characters stay as they are.
QString WireToText(const QByteArray &ABytes, TWireCodec ACodec = TWireCodec::Ascii);

// For text a user typed where strictness helps (the command line): why its first backslash
// begins neither "\\" nor "\xHH", e.g. "unknown escape \q"; empty when every one does.
QString BadWireEscape(const QString &AsText);
