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
