/*
 * Turns typed text into address intervals and keeps their merged union. ParseEntry handles one
 * entry: it tightens blanks, picks CIDR, from-to or single address by the sign it finds, then
 * checks size and usability. The text form of Add splits a list, runs the parts through ParseEntry
 * and merges them into a copy that replaces the object only at the end. FIntervals, FiCount and
 * FRanges change together, and At and Contains rely on FIntervals being sorted and disjoint.
 */
#include "base/uAddressTargets.h"

#include "base/uAddressResStr.h"
#include "base/uAddressText.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

bool ToAddress(const QString &AsText, quint32 &AAddress)
{
    if (!IsDottedIPv4(AsText))
        return false;
    const QStringList parts = AsText.split(QLatin1Char('.'));
    AAddress = 0;
    for (const QString &part : parts)
        AAddress = (AAddress << 8) | part.toUInt();
    return true;
}

// Why no module can have the address, or empty.
QString Unusable(quint32 AAddress)
{
    if ((AAddress >> 24) == 0)
        return GetResStr(resAddrZeroNet);
    if ((AAddress >> 28) == 0xE)
        return GetResStr(resAddrMulticast).arg(TAddressTargets::AddressText(AAddress));
    // Must come before the test for 0xF, which also matches this address and would call it merely
    // reserved.
    if (AAddress == 0xFFFFFFFFu)
        return GetResStr(resAddrBroadcast);
    if ((AAddress >> 28) == 0xF)
        return GetResStr(resAddrReserved).arg(TAddressTargets::AddressText(AAddress));
    return QString();
}

// The first unusable address of [AFirst, ALast], by the blocks that hold such addresses.
QString UnusableIn(quint32 AFirst, quint32 ALast)
{
    for (const quint32 probe : {AFirst, ALast, 0x00FFFFFFu, 0xE0000000u, 0xEFFFFFFFu}) {
        if (probe < AFirst || probe > ALast)
            continue;
        const QString why = Unusable(probe);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

bool Fail(const QString &AsEntry, const QString &AsWhy, QString &AsError)
{
    // The two-argument arg fills both places in one pass, so a "%2" typed by the user is not taken
    // for a placeholder.
    AsError = GetResStr(resAddrEntryWhy).arg(AsEntry, AsWhy);
    return false;
}

// Four decimal numbers, one of them written with a zero before it ("10.0.0.09"): clear enough
// to say what is wrong, too unclear to take (some read such numbers as octal).
bool HasLeadingZero(const QString &AsText)
{
    const QStringList parts = AsText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    bool zero = false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        // A lone "0" is a proper number; only a longer part beginning with 0 counts.
        zero = zero || (part.size() > 1 && part.startsWith(QLatin1Char('0')));
    }
    return zero;
}

QString WithoutLeadingZeros(const QString &AsText)
{
    QStringList parts = AsText.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = QString::number(part.toUInt());
    return parts.join(QLatin1Char('.'));
}

// Why a text is not an address a.b.c.d; ANotAddress is the message for other faults.
QString NotAnAddress(const QString &AsText, const QString &ANotAddress)
{
    return HasLeadingZero(AsText)
               ? GetResStr(resAddrLeadingZero).arg(AsText, WithoutLeadingZeros(AsText))
               : ANotAddress;
}

QString Forms()
{
    return GetResStr(resAddrForms);
}

} // namespace

QString TAddressTargets::AddressText(quint32 AAddress)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(AAddress >> 24)
        .arg((AAddress >> 16) & 0xFF)
        .arg((AAddress >> 8) & 0xFF)
        .arg(AAddress & 0xFF);
}

bool TAddressTargets::ParseEntry(const QString &AsText, TAddressRange &ARange, QString &AsError)
{
    static const QRegularExpression blanksAroundSigns(QStringLiteral("\\s*([-/])\\s*"));
    QString text = AsText.trimmed();
    text.replace(blanksAroundSigns, QStringLiteral("\\1"));
    // Set before the checks, so a refused entry leaves its text here with no intervals.
    ARange = TAddressRange{text, {}};
    if (text.isEmpty())
        return Fail(text, GetResStr(resAddrNone).arg(Forms()), AsError);

    quint32 first = 0;
    quint32 last = 0;
    const int slash = text.indexOf(QLatin1Char('/'));
    const int dash = text.indexOf(QLatin1Char('-'));
    if (slash >= 0 && dash >= 0)
        return Fail(text, GetResStr(resAddrCidrOrRange).arg(Forms()), AsError);
    if (slash >= 0) {
        const QString prefixText = text.mid(slash + 1);
        bool ok = false;
        const int prefix = prefixText.toInt(&ok);
        // toInt also takes "+16" and "016"; both are refused here, while a single "0" passes and
        // fails on size below.
        const bool plainNumber =
            ok && !prefixText.startsWith(QLatin1Char('+')) &&
            (prefixText.size() == 1 || !prefixText.startsWith(QLatin1Char('0')));
        if (!ToAddress(text.left(slash), first))
            return Fail(
                text,
                NotAnAddress(text.left(slash), GetResStr(resAddrNotDotted).arg(text.left(slash))),
                AsError);
        if (!plainNumber || prefix < 0 || prefix > 32)
            return Fail(text, GetResStr(resAddrPrefix), AsError);
        // Counted in 64 bits because /0 gives 2^32. A /8 is exactly the limit of 2^24 and passes,
        // a /7 does not.
        if (quint64(1) << (32 - prefix) > CMaxAddresses)
            return Fail(
                text, GetResStr(resAddrPrefixTooLarge).arg(prefix).arg(quint64(1) << (32 - prefix)),
                AsError);
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        first &= mask;
        last = first | ~mask;
    } else if (dash >= 0) {
        const QString from = text.left(dash);
        const QString to = text.mid(dash + 1);
        if (!ToAddress(from, first))
            return Fail(text, NotAnAddress(from, GetResStr(resAddrNotDotted).arg(from)), AsError);
        if (to.contains(QLatin1Char('.'))) {
            if (!ToAddress(to, last))
                return Fail(text, NotAnAddress(to, GetResStr(resAddrNotDotted).arg(to)), AsError);
        } else {
            // "192.168.7.10-40": the end replaces the last number.
            if (!ToAddress(QStringLiteral("0.0.0.") + to, last))
                return Fail(text, GetResStr(resAddrEndNumber).arg(to), AsError);
            last |= first & 0xFFFFFF00u;
        }
        if (last < first)
            return Fail(text, GetResStr(resAddrBackwards), AsError);
        // Widened before subtracting, since the full 32-bit span would wrap to 0. The order check
        // above keeps the difference from going negative.
        if (quint64(last) - first + 1 > CMaxAddresses)
            return Fail(text, GetResStr(resAddrRangeTooLarge).arg(quint64(last) - first + 1),
                        AsError);
    } else {
        if (!ToAddress(text, first))
            return Fail(text, NotAnAddress(text, GetResStr(resAddrNone).arg(Forms())), AsError);
        last = first;
    }
    const QString why = UnusableIn(first, last);
    if (!why.isEmpty())
        return Fail(text, why, AsError);
    // A block of /30 or wider: its first and last address are the network and its broadcast.
    if (slash >= 0 && quint64(last) - first + 1 >= 4) {
        ++first;
        --last;
    }
    ARange.Intervals.push_back(TAddressInterval{first, last});
    return true;
}

bool TAddressTargets::Add(const QString &AsText, QString &AsError)
{
    static const QRegularExpression blanksAroundSigns(QStringLiteral("\\s*([-/])\\s*"));
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QString text = AsText;
    text.replace(blanksAroundSigns, QStringLiteral("\\1"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    if (entries.isEmpty()) {
        AsError = GetResStr(resAddrNoneGiven).arg(Forms());
        return false;
    }
    // Entries are added to a copy, so a fault in the third one does not leave the first two
    // behind.
    TAddressTargets sum = *this;
    for (const QString &entry : entries) {
        TAddressRange range;
        if (!ParseEntry(entry, range, AsError) || !sum.Add(range, AsError))
            return false;
    }
    *this = std::move(sum);
    return true;
}

bool TAddressTargets::Add(const TAddressRange &ARange, QString &AsError)
{
    std::vector<TAddressInterval> merged = FIntervals;
    merged.insert(merged.end(), ARange.Intervals.begin(), ARange.Intervals.end());
    std::sort(
        merged.begin(), merged.end(),
        [](const TAddressInterval &A, const TAddressInterval &B) { return A.First < B.First; });
    std::vector<TAddressInterval> joined;
    quint64 count = 0;
    for (const TAddressInterval &next : merged) {
        if (!joined.empty() && quint64(next.First) <= quint64(joined.back().Last) + 1)
            joined.back().Last = std::max(joined.back().Last, next.Last);
        else
            joined.push_back(next);
    }
    for (const TAddressInterval &interval : joined)
        count += interval.Size();
    // Checked after merging, so overlapping entries count once, and before any member changes, so
    // a refusal leaves the object as it was.
    if (count > CMaxAddresses) {
        AsError = GetResStr(resAddrTogether).arg(ARange.sText).arg(count).arg(CMaxAddresses);
        return false;
    }
    FIntervals = std::move(joined);
    FiCount = count;
    FRanges.push_back(ARange);
    return true;
}

void TAddressTargets::Clear()
{
    FRanges.clear();
    FIntervals.clear();
    FiCount = 0;
}

quint32 TAddressTargets::At(quint64 AiIndex) const
{
    for (const TAddressInterval &interval : FIntervals) {
        if (AiIndex < interval.Size())
            return interval.First + quint32(AiIndex);
        AiIndex -= interval.Size();
    }
    return 0;
}

bool TAddressTargets::Contains(quint32 AAddress) const
{
    const auto it = std::upper_bound(
        FIntervals.begin(), FIntervals.end(), AAddress,
        [](quint32 AValue, const TAddressInterval &AInterval) { return AValue < AInterval.First; });
    // The interval before the first one starting past AAddress is the sole candidate. At begin()
    // there is none, and std::prev would be invalid.
    return it != FIntervals.begin() && AAddress <= std::prev(it)->Last;
}

QString TAddressTargets::RangeOf(quint32 AAddress) const
{
    for (const TAddressRange &range : FRanges)
        for (const TAddressInterval &interval : range.Intervals)
            if (AAddress >= interval.First && AAddress <= interval.Last)
                return range.sText;
    return QString();
}
