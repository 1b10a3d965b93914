#pragma once
// Runs vanta-cli once as a child process and keeps what it printed.

#include <QString>
#include <QStringList>

struct CliRun
{
    int exitCode = -1; // -1: crashed or did not end in time
    QString out;
    QString err;

    QStringList lines() const;
};

CliRun runCli(const QStringList &arguments);
QString cliProgram();
QString dataDb();
