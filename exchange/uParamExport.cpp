/*
 * Turns grid rows into command text, splits an editor's text into lines, and writes lines to a
 * file. The functions share no state; each works on its arguments alone.
 */
#include "exchange/uParamExport.h"

#include "model/uOrder.h"

#include <QSaveFile>
#include <QStringEncoder>

QString ExportText(const std::vector<TExportRow> &ARows)
{
    QString text;
    for (const TExportRow &row : ARows) {
        QStringList values;
        // Empty cells vanish without leaving a comma: "1", "" and "5" become "1,5".
        for (const QString &cell : row.Cells)
            if (!cell.isEmpty())
                values << cell;
        text += TSaveOrder::EncodeToSend(row.sCmdWord, values.join(QLatin1Char(',')));
    }
    return text;
}

QString DefaultExportFileName(const QDateTime &ANow)
{
    return ANow.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
}

QStringList TextToLines(const QString &AsText)
{
    QString text = AsText;
    // CR LF goes first; replacing single CRs before it would turn each pair into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    // Only one break is taken off, so "a\n\n" still gives "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

bool SaveExportFile(const QString &AsFileName, const QStringList &ALines, QString *AsError)
{
    QString text;
    for (const QString &line : ALines)
        text += line + QStringLiteral("\r\n");
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(text);
    // QSaveFile replaces the target only in commit, so a failure before that leaves an existing
    // file as it was.
    QSaveFile file(AsFileName);
    if (AsFileName.trimmed().isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason =
            AsFileName.trimmed().isEmpty() ? QStringLiteral("no file name") : file.errorString();
        *AsError = QStringLiteral("Cannot write \"%1\": %2").arg(AsFileName, reason);
        return false;
    }
    return true;
}
