#pragma once
// The options only the watch command takes.

#include "tools/cli/CliOptions.h"

class QCommandLineParser;

void AddWatchOptions(QCommandLineParser &AParser);
// Fills AOptions.Watch; false when a value is wrong or a watch option comes with another
// command.
bool ReadWatchOptions(const QCommandLineParser &AParser, TCliOptions &AOptions, QString &AsError);
