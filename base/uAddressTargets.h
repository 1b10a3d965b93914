#pragma once
// Addresses a unicast search goes to, as a user types them: a single address ("172.16.5.9"), a
// CIDR range ("10.20.0.0/16"), a range in the last octet ("192.168.7.10-40") or between two
// full addresses ("10.0.0.250-10.0.1.5"). Several in one text are separated by commas,
// semicolons or blanks. Kept as sorted, merged intervals: an address given twice (overlapping
// ranges) is visited once, and a /16 costs four numbers, not 65,536.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// One interval of addresses, both ends included, in host byte order.
struct TAddressInterval
{
    quint32 First = 0;
    quint32 Last = 0;
    quint64 Size() const { return quint64(Last) - First + 1; }
    bool operator==(const TAddressInterval &A) const { return First == A.First && Last == A.Last; }
};

// What one typed entry stood for: its text as written (trimmed) and its addresses.
struct TAddressRange
{
    QString sText;
    std::vector<TAddressInterval> Intervals; // a CIDR block without its network/broadcast ends
};

class TAddressTargets
{
public:
    // A /8 (about 8 hours at the default rate) is the most one search may cover; /0 to /7 and
    // lists adding up to more are refused, since they can only be a typing mistake.
    static constexpr quint64 CMaxAddresses = quint64(1) << 24;

    // Parses one entry. False with a message naming the entry and what is wrong with it.
    // A CIDR block of /30 or wider leaves out its network and broadcast addresses (no module
    // has them; the broadcast one would reach every module of a local segment at once); a
    // block with host bits set ("10.1.2.3/24") means its network. Refused: leading zeros and
    // other unclear numbers (as IsDottedIPv4), a range that runs backwards, 0.x.x.x, multicast
    // and 255.255.255.255.
    static bool ParseEntry(const QString &AsText, TAddressRange &ARange, QString &AsError);

    // Adds an entry or a list of entries; nothing is added when any part is wrong (the message
    // names the first wrong entry) or the total would pass CMaxAddresses.
    bool Add(const QString &AsText, QString &AsError);
    bool Add(const TAddressRange &ARange, QString &AsError);
    void Clear();

    bool IsEmpty() const { return FIntervals.empty(); }
    // Distinct addresses in all entries.
    quint64 Count() const { return FiCount; }
    // Sorted, disjoint, not adjacent.
    const std::vector<TAddressInterval> &Intervals() const { return FIntervals; }
    // The entries as added (for labels: which entry an answering address belongs to).
    const std::vector<TAddressRange> &Ranges() const { return FRanges; }
    // The AiIndex-th address in ascending order (0 .. Count()-1); 0 outside.
    quint32 At(quint64 AiIndex) const;
    bool Contains(quint32 AAddress) const;
    // Text of the first entry that holds AAddress, empty when none does.
    QString RangeOf(quint32 AAddress) const;

    static QString AddressText(quint32 AAddress);

private:
    std::vector<TAddressRange> FRanges;
    std::vector<TAddressInterval> FIntervals;
    quint64 FiCount = 0;
};
