#pragma once
// Whether an answer can belong to the order in flight, by its shape alone: a query is answered
// with "+OK=" and as many values as the command has parameters, a save with a bare "+OK", either
// may be refused with "+ERR". Anything else came for another command.

#include <QString>

class TOrder;

enum class TAnswerFit
{
    Fits,    // an OK answer of the order's shape
    Refusal, // "+ERR..." (or any other answer a module gives for "no")
    Mismatch // cannot be this order's answer
};

// AsAnswer with line ends removed and any echo of the command taken off.
TAnswerFit AnswerFits(const TOrder &AOrder, const QString &AsAnswer);
// "+OK=<mac>" for this MAC (any letter case or separators): the known answer to AT+MAC.
bool IsMacAnswer(const QString &AsAnswer, const QString &AsMac);
// The order reads the MAC itself: its answer is the known one.
bool IsMacQuery(const TOrder &AOrder);
// A command answer at all ("+OK" or "+ERR"), as opposed to an echo or a fragment.
bool IsCommandAnswer(const QString &AsAnswer);
