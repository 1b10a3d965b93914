#pragma once
// What the command database tells a job: the commands a backup keeps (every one a user can
// set) and, per upper-case command word, which fields are choices of a list.

#include "jobs/uSettingsFile.h"

#include <QHash>
#include <QList>
#include <vector>

class TOrders;

void JobCommandInfo(const TOrders &AQueries, std::vector<TJobSetting> &ASettable,
                    QHash<QString, QList<bool>> &AChoiceFields);

// False, naming where and what, when one of ASettings is no command a user can set in ASettable:
// a file may hold any AT+WORD=, and the read before a change sends AT+WORD, which for an action
// (a factory reset, a restart) is the action itself. AsWhere names the source in the message
// ("\"site.txt\""), a setting's line follows it.
bool OnlySettableCommands(const std::vector<TJobSetting> &ASettings,
                          const std::vector<TJobSetting> &ASettable, const QString &AsWhere,
                          QString &AsError);
