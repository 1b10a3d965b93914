#pragma once
// The text of an import file: its encoding recognised or, for a file in an 8-bit or double-byte
// code page, chosen by what decodes it cleanly; anything that is not plain text is refused, so
// that no garbage goes to a module.

#include <QByteArray>
#include <QString>

struct TImportText
{
    QString sText;
    QByteArray sEncoding; // what decoded it: "UTF-8", "UTF-16LE", "GBK", "windows-1252", ...
    QString sError;       // not empty: the bytes are not text; says what and where
};

// The code page of bytes that are neither UTF-8 nor UTF-16. The interface language's page when
// it reads the bytes cleanly; else the first of the common double-byte pages whose characters
// all lie where everyday text does (symbols, kana, hangul, the most used ideographs); else
// windows-1252 when its non-ASCII runs read as words; else the interface language's page.
QByteArray PickCodePage(const QByteArray &AData, const QByteArray &AsInterfaceCodePage);

// The file's text (byte-order mark dropped), or an error when it holds a NUL or another control
// character (tab, CR and LF aside) or bytes that do not decode.
TImportText DecodeImportBytes(const QByteArray &AData, const QByteArray &AsInterfaceCodePage);
