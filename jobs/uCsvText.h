#pragma once
// CSV as spreadsheets write and read it: cells separated by commas, a cell with a comma, quote
// or line end in double quotes (a doubled quote inside is one quote), rows ended by CR LF.
// Texts that come from the network may look like formulas to a spreadsheet; such a cell is
// written behind a single quote, which a spreadsheet shows as text and which reading removes.

#include <QList>
#include <QString>
#include <QStringList>

// One cell, guarded and quoted as needed. A cell that begins with a single quote gets a second
// one, so that reading it back gives exactly the text written.
QString CsvCell(const QString &AsText);
// The text a guarded cell stands for: one leading single quote removed.
QString CsvCellText(const QString &AsCell);

// The rows of AsText (cells still guarded); false with the line of an unclosed quote.
bool ParseCsvText(const QString &AsText, QList<QStringList> &ARows, QString &AsError);
