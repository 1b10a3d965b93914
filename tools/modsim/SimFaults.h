#pragma once
// Hostile answering, drawn at random: answers held back (in order), sent twice, lost, or preceded
// by a copy of an older answer. Only the answers to commands suffer; the search never does.

#include <QString>

struct SimFaults
{
    int delayMinMs = 0; // each answer waits a random time in this range
    int delayMaxMs = 0;
    double duplicate = 0;    // chance that an answer goes out a second time
    int duplicateMinMs = 50; // the copy follows the original after a random time in this range
    int duplicateMaxMs = 300;
    double lose = 0;  // chance that an answer is never sent (the command still takes effect)
    double stale = 0; // chance per command that a copy of an older answer goes out first

    bool any() const { return delayMaxMs > 0 || duplicate > 0 || lose > 0 || stale > 0; }

    // Applies "answer-delay=MIN-MAX", "duplicate=P", "duplicate-delay=MIN-MAX", "lose=P" or
    // "stale=P". handled says whether the key is one of these.
    bool apply(const QString &key, const QString &value, bool *handled, QString *error);
};
