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
// page (LocaleCodePage) through Qt's converters. A code page no converter here knows is read as
// Latin-1 and reported in sLoss, as is a byte that is no character of its code page.
TLanguageLines DecodeLanguageFile(const QByteArray &AData);
