#pragma once
// Reading the bytes of "Language.ini" into lines. The program writes UTF-16LE with byte-order
// mark, but translators edit the file in whatever editor they have: UTF-16 without mark, UTF-8
// (with a stray byte of another code page now and then), or each section in the ANSI code page
// of its language. A guess that is wrong here costs a translator's work when the file is
// written back, so the reader also says when its text is not exactly what the file holds.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TLanguageLines
{
    QStringList Lines;
    // Why the lines are not exactly the file's text (bytes no code page could read, an
    // unknown code page), empty when they are. Such a file must not be written back.
    QString sLoss;
};

// The file's lines without line ends; sections without mark are read in their locale's code
// page (LocaleCodePage), every other encoding as a whole.
TLanguageLines DecodeLanguageFile(const QByteArray &AData);

// Bytes in a named code page through Qt's converters; false with the text read as Latin-1 when
// no converter here knows the name or a byte is not a character of that code page.
bool DecodeAnsiText(const QByteArray &AData, const QByteArray &AsCodePage, QString *AsText);
