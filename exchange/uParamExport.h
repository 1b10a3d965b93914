#pragma once
// The export text of chosen grid rows and the export file: UTF-16LE with byte-order mark, every
// line ended by CR LF.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct TExportRow
{
    QString sCmdWord;
    QStringList Cells; // the texts of the row's editor cells, empty ones included
};

// "AT+" word "=" the non-empty cells joined with "," CR LF, one line per row, in row order.
QString ExportText(const std::vector<TExportRow> &ARows);

// "yyyymmdd_hhmmss.txt" of the local time, without a folder.
QString DefaultExportFileName(const QDateTime &ANow = QDateTime::currentDateTime());

// The lines of an editor's text as a text list holds them: a final line break ends the last
// line instead of starting an empty one.
QStringList TextToLines(const QString &AsText);

// Writes the lines, each followed by CR LF, as UTF-16LE with byte-order mark, replacing the file
// whole. False with a message naming the file when it cannot be written.
bool SaveExportFile(const QString &AsFileName, const QStringList &ALines, QString *AsError);
