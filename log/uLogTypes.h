#pragma once
// Kinds, renderings and head fields of log entries, shared by the console and its sink.

#include <QString>
#include <initializer_list>

// Kind of an entry; the first four are raw traffic, silenced by the stream switch.
enum TeLineType : int
{
    ltTx,
    ltRxOk,
    ltRxErr,
    ltRxOther,
    ltHint,
    ltWarn,
    ltOk,
    ltCustom
};
constexpr int CLineTypeCount = ltCustom + 1;

// How a data message is rendered.
enum THexAscType : int
{
    haHex,
    haAsc,
    haUnknow
};

// Fields of the head line; htNull in a filter suppresses the head line.
enum TeHeadType : int
{
    htNull,
    htLineType,
    htHexAscType,
    htWhois,
    htDate,
    htTime
};

// A set of head fields, one bit per value (htNull = bit 0 ... htTime = bit 5), so the bit value
// can be stored and compared as a number.
class TsetHeadType
{
public:
    constexpr TsetHeadType() = default;
    constexpr TsetHeadType(std::initializer_list<TeHeadType> AItems)
    {
        for (TeHeadType item : AItems)
            FBits |= bitOf(item);
    }
    static constexpr TsetHeadType fromBits(unsigned ABits)
    {
        TsetHeadType set;
        set.FBits = ABits & 0x3Fu;
        return set;
    }

    constexpr unsigned bits() const { return FBits; }
    constexpr bool contains(TeHeadType AItem) const { return (FBits & bitOf(AItem)) != 0; }
    constexpr bool isEmpty() const { return FBits == 0; }
    constexpr TsetHeadType &insert(TeHeadType AItem)
    {
        FBits |= bitOf(AItem);
        return *this;
    }
    constexpr TsetHeadType &remove(TeHeadType AItem)
    {
        FBits &= ~bitOf(AItem);
        return *this;
    }
    friend constexpr bool operator==(TsetHeadType A, TsetHeadType B) { return A.FBits == B.FBits; }
    friend constexpr bool operator!=(TsetHeadType A, TsetHeadType B) { return A.FBits != B.FBits; }

private:
    static constexpr unsigned bitOf(TeHeadType AItem) { return 1u << static_cast<unsigned>(AItem); }
    unsigned FBits = 0;
};

inline constexpr TsetHeadType CDefHeadFilter{htLineType, htHexAscType, htWhois, htTime};
static_assert(CDefHeadFilter.bits() == 46, "stored filters rely on this bit layout");

// Head labels, without the brackets.
QString LineTypeLabel(TeLineType AType);
QString HexAscLabel(THexAscType AType); // empty for haUnknow
inline bool IsTrafficLine(TeLineType AType)
{
    return AType <= ltRxOther;
}
