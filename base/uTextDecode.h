#pragma once
// Decoding of text files whose encoding is not declared: files typed in another editor
// (UTF-8, UTF-16 with or without byte-order mark) or saved in a legacy code page (GBK, ...).

#include <QByteArray>
#include <QString>

enum class TeTextEncoding
{
    teUtf16LeBom,
    teUtf16BeBom,
    teUtf8Bom,
    teUtf16Le, // no byte-order mark, recognised by its zero bytes
    teUtf16Be,
    teUtf8,   // valid UTF-8 (plain ASCII counts as such)
    teLegacy, // anything else: the caller's 8-bit code page
};

TeTextEncoding DetectTextEncoding(const QByteArray &AData);

// The text of the file's bytes by DetectTextEncoding; the byte-order mark is dropped.
QString DecodeText(const QByteArray &AData, const QByteArray &AsLegacyCodePage);

// Bytes in a named code page ("GBK", "windows-1251", ...). Qt's converters are used when they
// know the name, else the C library's iconv; an unknown name decodes as Latin-1.
QString DecodeCodePage(const QByteArray &AData, const QByteArray &AsCodePage);
