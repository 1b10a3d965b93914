#pragma once
// A settings file: one "AT+CMD=VALUES" line per command, the export file's format (written as
// UTF-16LE with byte-order mark, each line ended by CR LF), so that a backup can be imported by
// the window as well as applied again here.

#include "base/uWireText.h"

#include <QString>
#include <vector>

struct TJobSetting
{
    QString sCmd;    // the command word as written
    QString sValues; // everything after "=", as written
    int iLine = 0;   // where the file gives it (0: from no file)
};

// The text of a job's file (a settings file, a sheet) in whatever encoding it was saved, and
// the SHA-256 of its bytes when AsSha256 is given. False, and why, when it cannot be read.
bool ReadJobFileText(const QString &AsFileName, QString &AsText, QString &AsError,
                     QString *AsSha256 = nullptr);

// Reads the file in whatever encoding it was saved. Empty lines are passed over; any other line
// that is not AT+CMD=VALUES, a command given twice, or text the line cannot carry (ACodec)
// refuses the whole file with a message naming the line, so that nothing half is applied.
// AsSha256 (if given) gets the hex SHA-256 of the very bytes the settings were read from.
bool ReadSettingsFile(const QString &AsFileName, TWireCodec ACodec,
                      std::vector<TJobSetting> &ASettings, QString &AsError,
                      QString *AsSha256 = nullptr);

// The same rules over text already read (an editor's lines); AsName names it in messages.
bool ParseSettingsText(const QString &AsText, const QString &AsName, TWireCodec ACodec,
                       std::vector<TJobSetting> &ASettings, QString &AsError);

// Replaces the file whole with ABytes, readable by its owner only from the start (a backup or a
// sheet holds keys as they are). False, and why, when it cannot be written.
bool WriteOwnerOnlyFile(const QString &AsFileName, const QByteArray &ABytes, QString &AsError);

// Writes the settings, replacing the file whole, readable by its owner only (a backup holds the
// module's keys as they are, since it must restore them).
bool WriteSettingsFile(const QString &AsFileName, const std::vector<TJobSetting> &ASettings,
                       QString &AsError);
