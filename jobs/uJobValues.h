#pragma once
// Values of one command as a comma list, compared the way a module writes them back: fields
// split at commas outside double quotes, a field wholly in quotes unquoted (a doubled quote
// inside is one quote), since a module may quote a value it was sent bare. Nothing else is
// forgiven: a blank is part of the value (a module holding " plc.local" does not hold
// "plc.local", nor is "9600, 8" "9600,8"), and "Lab" and "lab" differ unless the field is a
// choice of a list. Fields compare as the bytes they stand for on the wire, so "\xe9" and
// "\xE9" are the same value.

#include <QList>
#include <QString>
#include <QStringList>

QStringList SplitModuleValues(const QString &AsValues);
// AChoiceFields: per field, true when it is one of a list of choices (a module may write "none"
// back as "NONE"); such a field compares without letter case.
bool SameModuleValues(const QString &AsA, const QString &AsB,
                      const QList<bool> &AChoiceFields = {});

// The values of a query's reply ("+OK=v1,v2" with any echo removed); false when the reply is
// no "+OK=" answer.
bool ValuesOfQueryReply(const QString &AsReply, QString &AsValues);

// The values as reports and logs may show them: a key of the command (the station's Wi-Fi key)
// replaced as the log masks it.
QString ShownValues(const QString &AsCmd, const QString &AsValues);
// A module's reply to AsCmd as reports may show it.
QString ShownReply(const QString &AsCmd, const QString &AsReply);
