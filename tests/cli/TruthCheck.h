#pragma once
// The checker's side of an attribution run: every result vanta-cli reported as ok, held up to
// what the simulated module really holds (its truth dump). A wrong result is a defect; a failed,
// timed-out or skipped one is honest and only counted.

#include "tests/support/ModsimProcess.h"

#include <QJsonObject>
#include <QStringList>

class TTruthCheck
{
public:
    int iOk = 0;
    int iUncertain = 0;
    QStringList Wrong;

    // A `read --json` document: every ok value is the module's value for that command now.
    void CheckRead(const QJsonObject &ADoc, const QList<ModsimTruth> &ATruth);
    // A `set --json` document: every ok write was taken by that module for that command, with
    // these values (in its writes, answered "+OK").
    void CheckSet(const QJsonObject &ADoc, const QList<ModsimTruth> &ATruth);
    // A fleet job's document (`restore`, `apply --verify`): a module reported verified holds
    // every wanted value.
    void CheckVerified(const QJsonObject &ADoc, const QList<ModsimTruth> &ATruth);

    QString Summary() const;

private:
    void Count(const QString &AsStatus, bool AbRight, const QString &AsWhat);
};

// The values of an answer or a value list, quotes taken off, for comparing.
QStringList ValuesOf(const QString &AsList);
