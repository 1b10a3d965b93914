#pragma once
// Comma text with quotes, as module search replies use it.

#include <QString>
#include <QStringList>

// Comma separates fields; a field that begins with a double quote runs to the closing quote
// (a doubled quote inside stands for one, the quotes are removed); outside quotes characters
// with codes 1..32 also separate and are skipped around separators; a comma at the very end
// adds an empty last field; an empty or all-blank text gives no field.
QStringList SplitCommaText(const QString &AsText);
