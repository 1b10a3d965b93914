#pragma once
// Comma text with quotes, as module search replies use it.

#include <QString>
#include <QStringList>

// Comma separates fields; a field that begins with a double quote runs to the closing quote
// (a doubled quote inside stands for one, the quotes are removed); outside quotes characters
// with codes 1..32 also separate and are skipped around separators; a comma at the very end
// adds an empty last field; an empty or all-blank text gives no field.
QStringList SplitCommaText(const QString &AsText);

// The values of a module's answer ("+OK=" removed) or of a save, one per parameter: commas
// separate; a field that begins with a double quote runs to its closing quote (a doubled quote
// inside stands for one, the quotes are removed, anything up to the next comma is dropped); an
// unquoted field keeps its inner blanks and loses those at its ends (characters 1..32); a comma
// at the very end adds an empty last field; an empty or all-blank text gives no field.
// The inverse of JoinValueList.
QStringList SplitValueList(const QString &AsText);

// Values joined with commas for a save, each as the modules quote it in their answers: in
// double quotes (inner quotes doubled) when it holds a comma or a double quote, begins or ends
// with a blank, or is the only value and empty; otherwise as it is, so plain text goes out
// unchanged.
QString JoinValueList(const QStringList &AValues);
