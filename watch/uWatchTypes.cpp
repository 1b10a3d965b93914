/*
 * Translates event kinds to fixed words and back through one shared table, so both directions
 * agree, and joins word, MAC and detail into a log line.
 */
#include "watch/uWatchTypes.h"

#include <array>
#include <utility>

namespace {

// A new kind needs its pair here and a larger array size; a kind without a pair yields a null
// word.
const std::array<std::pair<TWatchEventKind, const char *>, 9> CWords{{
    {TWatchEventKind::Appeared, "appeared"},
    {TWatchEventKind::Gone, "gone"},
    {TWatchEventKind::Back, "back"},
    {TWatchEventKind::AddressChanged, "address-changed"},
    {TWatchEventKind::VersionChanged, "version-changed"},
    {TWatchEventKind::ConflictBegan, "conflict-began"},
    {TWatchEventKind::ConflictEnded, "conflict-ended"},
    {TWatchEventKind::DriftBegan, "drift-began"},
    {TWatchEventKind::DriftEnded, "drift-ended"},
}};

} // namespace

QString WatchEventWord(TWatchEventKind AKind)
{
    for (const auto &w : CWords)
        if (w.first == AKind)
            return QString::fromLatin1(w.second);
    return QString();
}

bool WatchEventKindOf(const QString &AsWord, TWatchEventKind &AKind)
{
    for (const auto &w : CWords)
        if (AsWord == QLatin1String(w.second)) {
            AKind = w.first;
            return true;
        }
    // An unknown word leaves AKind as the caller set it, so the result must be checked first.
    return false;
}

QString WatchEventText(const TWatchEvent &AEvent)
{
    const QString head = WatchEventWord(AEvent.Kind) + QLatin1Char(' ') + AEvent.sMac;
    return AEvent.sDetail.isEmpty() ? head : head + QLatin1Char(' ') + AEvent.sDetail;
}
