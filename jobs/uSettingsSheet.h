#pragma once
// A settings sheet: each module its own values. CSV whose first column is the module's MAC
// (header "mac") and whose other columns are commands (header "WANN", "MID", ...), one row per
// module, each cell the values as AT+CMD= takes them ("STATIC,192.168.1.50,255.255.255.0,
// 192.168.1.1" in quotes, as a spreadsheet writes a cell holding commas). An empty cell leaves
// that command as the module has it. A backup writes such a sheet of the fleet, so that the
// usual way to commission many modules is: export, edit in a spreadsheet, apply.

#include "base/uWireText.h"
#include "jobs/uJobRecord.h"
#include "jobs/uSettingsFile.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TSheetRow
{
    QString sMac;                      // twelve upper-case hex digits
    std::vector<TJobSetting> Settings; // the row's filled cells, in column order (iLine: the row)
    int iRow = 0;                      // 1 is the header
};

struct TSettingsSheet
{
    QStringList Commands; // the command columns, as their headers give them
    std::vector<TSheetRow> Rows;
    // The row of the MAC (any form the command line takes); null when the sheet has none.
    const TSheetRow *RowOf(const QString &AsMac) const;
};

// Twelve upper-case hex digits of a MAC written with or without ':' or '-'; empty when it is
// no MAC.
QString SheetMac(const QString &AsText);

// Refuses the whole sheet, naming the row, for a header that is not mac + command words, a
// command given twice, a row without a MAC or with a MAC another row has, more cells than
// columns, or a value the module's line cannot carry (ACodec; no control characters, which
// would end the command early). AsSha256 (if given) gets the hex SHA-256 of the file's bytes.
bool ReadSettingsSheet(const QString &AsFileName, TWireCodec ACodec, TSettingsSheet &ASheet,
                       QString &AsError, QString *AsSha256 = nullptr);
bool ParseSettingsSheet(const QString &AsText, const QString &AsName, TWireCodec ACodec,
                        TSettingsSheet &ASheet, QString &AsError);

// Refuses a sheet whose columns hold a command ASettable does not (the read before a change
// would send it, and for an action that is the action); AsWhere names the sheet.
bool OnlySettableColumns(const TSettingsSheet &ASheet, const std::vector<TJobSetting> &ASettable,
                         const QString &AsWhere, QString &AsError);

// The sheet as CSV (UTF-8, CR LF), each cell guarded against spreadsheet formulas.
QString SettingsSheetText(const TSettingsSheet &ASheet);
// Replaces the file whole, readable by its owner only: like a backup it holds keys as they are.
bool WriteSettingsSheet(const QString &AsFileName, const TSettingsSheet &ASheet, QString &AsError);

// A backup's records as a sheet: one row per module read (by MAC), a column per command read
// from any of them, in the order read. AsLeftOut gets why a module has no row (no MAC, or one
// another module reports too: a row could not tell them apart).
TSettingsSheet SheetOfBackup(const std::vector<TJobRecord> &ARecords, QStringList &ALeftOut);
