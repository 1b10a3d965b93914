#pragma once
// Finding restarted modules again: round after round of a fresh search, until every module is
// heard by its MAC at the address it should have now, or the wait is over. A module counts as
// back only when it answers; its old address answering proves nothing about the new one.

#include "jobs/uFleetJob.h"

#include <functional>
#include <vector>

// One round of a search that forgets what it found before; AOnHeard is told each module heard
// and returns true to end the round early. Devices of earlier rounds die.
using TSearchRound = std::function<void(const std::function<bool(TDevice *)> &AOnHeard)>;

// Per module of AWanted what the last round heard of it (its device is valid until the next
// search). Stops early when every module answered where expected, or AStopped says so.
std::vector<TFoundAgain> FindAgainBySearch(const std::vector<TJobModule> &AWanted, int AiWaitMs,
                                           const TSearchRound &ARound,
                                           const std::function<bool()> &AStopped);
