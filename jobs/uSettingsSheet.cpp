/*
 * Converts between CSV text and a sheet of settings per module, and builds such a sheet from a
 * backup's records. Parsing checks the header first, since each cell takes its command from its
 * column, and then goes row by row; the first fault refuses the sheet, which may by then be partly
 * filled. MACs are brought to one form on the way in, and lookups and the check for repeats rely
 * on that.
 */
#include "jobs/uSettingsSheet.h"

#include "jobs/uCsvText.h"
#include "jobs/uJobCommands.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// "WANN" or "AT+WANN" as a column's header.
QString CommandOfHeader(const QString &AsHeader)
{
    // The prefix is optional and stays out of the capture: "AT+WANN" and "WANN" both give WANN. A
    // header with a space inside or with nothing in it gives an empty result.
    static const QRegularExpression word(QStringLiteral("^(?:AT\\+)?([A-Za-z0-9_]+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = word.match(AsHeader.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

bool HasControl(const QString &AsText)
{
    // CR and LF lie below 0x20, so a quoted cell with a line break inside is caught here; so is a
    // tab.
    for (const QChar c : AsText)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

} // namespace

const TSheetRow *TSettingsSheet::RowOf(const QString &AsMac) const
{
    // The rows hold MACs in this form, so the asked one must be converted before comparing. The
    // pointer returned leads into Rows and is good only until Rows changes.
    const QString mac = SheetMac(AsMac);
    for (const TSheetRow &r : Rows)
        if (!mac.isEmpty() && r.sMac == mac)
            return &r;
    return nullptr;
}

QString SheetMac(const QString &AsText)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{12}$"));
    QString mac = AsText.trimmed().toUpper();
    // Separators go before the digits are counted, wherever they stand: "aa:bb:cc-dd-ee-ff" gives
    // AABBCCDDEEFF, while eleven digits give an empty result.
    mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return hex.match(mac).hasMatch() ? mac : QString();
}

bool ReadSettingsSheet(const QString &AsFileName, TWireCodec ACodec, TSettingsSheet &ASheet,
                       QString &AsError, QString *AsSha256)
{
    QString text;
    return ReadJobFileText(AsFileName, text, AsError, AsSha256) &&
           ParseSettingsSheet(text, AsFileName, ACodec, ASheet, AsError);
}

bool ParseSettingsSheet(const QString &AsText, const QString &AsName, TWireCodec ACodec,
                        TSettingsSheet &ASheet, QString &AsError)
{
    ASheet = TSettingsSheet();
    QList<QStringList> rows;
    QString why;
    if (!ParseCsvText(AsText, rows, why)) {
        AsError = QStringLiteral("\"%1\" %2").arg(AsName, why);
        return false;
    }
    const auto refuse = [&](int AiRow, const QString &AsWhy) {
        AsError = QStringLiteral("\"%1\" row %2: %3").arg(AsName).arg(AiRow).arg(AsWhy);
        return false;
    };
    // value(0) yields an empty string for a row without cells, so such a header is refused and not
    // read past its end.
    if (rows.isEmpty() || CsvCellText(rows.first().value(0))
                                  .trimmed()
                                  .compare(QLatin1String("mac"), Qt::CaseInsensitive) != 0)
        return refuse(1, QStringLiteral("the first column must be \"mac\""));
    const QStringList header = rows.first();
    QHash<QString, int> columnOf;
    for (int c = 1; c < header.size(); ++c) {
        const QString cmd = CommandOfHeader(CsvCellText(header.at(c)));
        if (cmd.isEmpty())
            return refuse(1, QStringLiteral("\"%1\" is no command word").arg(header.at(c)));
        if (columnOf.contains(cmd.toUpper()))
            return refuse(1, QStringLiteral("%1 is a column twice").arg(cmd));
        columnOf.insert(cmd.toUpper(), c);
        // Each column after the first either adds its command here or ends the parse, so column c
        // belongs to Commands.at(c - 1), which the cell loop below relies on.
        ASheet.Commands << cmd;
    }
    if (ASheet.Commands.isEmpty())
        return refuse(1, QStringLiteral("no command column after \"mac\""));
    QHash<QString, int> rowOfMac;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        // Rows are counted from 1 with the header as row 1, so the first row below it, at r = 1,
        // is reported as row 2.
        const int row = r + 1;
        bool blank = true;
        for (const QString &c : cells)
            blank = blank && c.trimmed().isEmpty();
        if (blank)
            continue; // a spreadsheet's empty line
        // Surplus cells may be there as long as they are empty, as trailing commas leave them.
        // Under "mac,WANN,MID" a filled fourth cell has no command to go to and refuses the sheet.
        for (int c = int(header.size()); c < cells.size(); ++c)
            if (!cells.at(c).isEmpty())
                return refuse(row, QStringLiteral("more cells than the header has columns"));
        TSheetRow sheetRow;
        sheetRow.iRow = row;
        sheetRow.sMac = SheetMac(CsvCellText(cells.first()));
        if (sheetRow.sMac.isEmpty())
            return refuse(row, QStringLiteral("\"%1\" is no MAC address").arg(cells.first()));
        // Both MACs are in the common form by now, so one module written once with colons and once
        // without is still found as a repeat.
        if (rowOfMac.contains(sheetRow.sMac))
            return refuse(row, QStringLiteral("MAC %1 has row %2 already")
                                   .arg(sheetRow.sMac)
                                   .arg(rowOfMac.value(sheetRow.sMac)));
        rowOfMac.insert(sheetRow.sMac, row);
        // A row may be shorter than the header; the cells it lacks count as empty and leave those
        // commands alone.
        for (int c = 1; c < header.size() && c < cells.size(); ++c) {
            const QString values = CsvCellText(cells.at(c));
            if (values.isEmpty())
                continue;
            const QString cmd = ASheet.Commands.at(c - 1);
            if (HasControl(values))
                return refuse(row, QStringLiteral("%1 holds a control character (a line end "
                                                  "would send a second command)")
                                       .arg(cmd));
            const QString bad = UnsendableChars(values, ACodec);
            if (!bad.isEmpty())
                return refuse(row, QStringLiteral("%1 holds characters the module's line cannot "
                                                  "carry: %2")
                                       .arg(cmd, bad));
            sheetRow.Settings.push_back({cmd, values, row});
        }
        ASheet.Rows.push_back(std::move(sheetRow));
    }
    if (ASheet.Rows.empty())
        return refuse(2, QStringLiteral("the sheet has no module's row"));
    return true;
}

QString SettingsSheetText(const TSettingsSheet &ASheet)
{
    QStringList header{QStringLiteral("mac")};
    for (const QString &c : ASheet.Commands)
        header << CsvCell(c);
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const TSheetRow &r : ASheet.Rows) {
        QStringList cells{r.sMac};
        for (const QString &cmd : ASheet.Commands) {
            QString values;
            // A command the row does not set gives an empty cell, which keeps later cells under
            // their own headers and is passed over when the sheet is read again.
            for (const TJobSetting &s : r.Settings)
                if (s.sCmd.compare(cmd, Qt::CaseInsensitive) == 0)
                    values = s.sValues;
            cells << CsvCell(values);
        }
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text;
}

bool WriteSettingsSheet(const QString &AsFileName, const TSettingsSheet &ASheet, QString &AsError)
{
    return WriteOwnerOnlyFile(AsFileName, SettingsSheetText(ASheet).toUtf8(), AsError);
}

TSettingsSheet SheetOfBackup(const std::vector<TJobRecord> &ARecords, QStringList &ALeftOut)
{
    TSettingsSheet sheet;
    QSet<QString> columns;
    for (const TJobRecord &r : ARecords) {
        const QString mac = SheetMac(r.Module.sMac);
        if (mac.isEmpty() || r.Module.bMacRepeated) {
            ALeftOut << QStringLiteral("%1 %2: %3")
                            .arg(r.Module.sIp, r.Module.sMac,
                                 mac.isEmpty() ? QStringLiteral("no MAC")
                                               : QStringLiteral("its MAC is reported twice"));
            continue;
        }
        TSheetRow row;
        row.sMac = mac;
        for (const TJobChange &c : r.Changes) {
            // A value that was not read must not enter the sheet, or applying it would write
            // something the module never reported.
            if (!c.bRead)
                continue;
            row.Settings.push_back({c.sCmd, c.sBefore, 0});
            // Columns grow at first sight over all modules: if one gave WANN and MID and the next
            // MID and DNS, the columns are WANN, MID, DNS.
            if (!columns.contains(c.sCmd.toUpper())) {
                columns.insert(c.sCmd.toUpper());
                sheet.Commands << c.sCmd;
            }
        }
        // A module from which no value was read gets no row.
        if (!row.Settings.empty())
            sheet.Rows.push_back(std::move(row));
    }
    return sheet;
}

bool OnlySettableColumns(const TSettingsSheet &ASheet, const std::vector<TJobSetting> &ASettable,
                         const QString &AsWhere, QString &AsError)
{
    // Only filled cells are judged, as they alone become settings; a column empty in every row
    // passes.
    for (const TSheetRow &r : ASheet.Rows)
        if (!OnlySettableCommands(r.Settings, ASettable, AsWhere, AsError))
            return false;
    return true;
}
