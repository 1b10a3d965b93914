/*
 * Writes single CSV cells and splits CSV text into rows. CsvCell guards a cell first and quotes it
 * second; ParseCsvText undoes only the quoting, so a reader passes each cell through CsvCellText
 * to drop the guard. The parser goes through the text once, character by character, inside or
 * outside quotes.
 */
#include "jobs/uCsvText.h"

QString CsvCell(const QString &AsText)
{
    // A tab or CR first is how some spreadsheets smuggle a formula past a check of "=".
    static const QString guarded = QStringLiteral("=+-@\t\r'");
    QString cell = AsText;
    // The guard goes in before the quoting, so it lands inside the quotes: =A,1 is written as
    // "'=A,1".
    if (!cell.isEmpty() && guarded.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) &&
        !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString CsvCellText(const QString &AsCell)
{
    return AsCell.startsWith(QLatin1Char('\'')) ? AsCell.mid(1) : AsCell;
}

bool ParseCsvText(const QString &AsText, QList<QStringList> &ARows, QString &AsError)
{
    ARows.clear();
    QStringList row;
    QString cell;
    bool quoted = false;
    bool any = false; // the row has begun (a cell, a comma or a quote)
    int line = 1;
    int quoteLine = 0;
    const int n = int(AsText.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = AsText.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < n && AsText.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                // Only LF counts here, so a CR LF inside a quoted cell is one line.
                line += c == QLatin1Char('\n') ? 1 : 0;
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            quoteLine = line;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && AsText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            // Blank lines give no row, but a line holding only "" gives a row with one empty cell,
            // because the quote set any.
            if (any || !cell.isEmpty())
                ARows << (row << cell);
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
        }
    }
    if (quoted) {
        AsError = QStringLiteral("line %1: a quote is never closed").arg(quoteLine);
        return false;
    }
    // Takes in a last row that has no line end.
    if (any || !cell.isEmpty())
        ARows << (row << cell);
    return true;
}
