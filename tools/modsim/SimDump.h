#pragma once
// The truth a checker compares the tool's results with: what every module holds and every save
// it received, as JSON:
//   {"modules":[{"number":1,"ip":"127.0.0.2","mac":"02A5C0000001","name":"...","version":"...",
//     "answers":{"WANN":"+OK=...",...},"writes":[{"cmd":"LPORT","values":"8000","answer":"+OK"}]}]}
// Texts from the wire keep every byte: one beyond ASCII as "\xHH" and a backslash as "\\" in the
// string's value (so "\\xHH" and "\\\\" in the file).

#include <QByteArray>
#include <QList>
#include <QString>

class SimModule;

namespace SimDump {

QByteArray toJson(const QList<SimModule *> &modules);

// Writes the document to a temporary file beside path and renames it over path, so a reader
// never sees half a dump.
bool write(const QString &path, const QList<SimModule *> &modules, QString *error);

} // namespace SimDump
