/*
 * Translates serial line settings between stored integer values and the texts a list shows, and
 * lists the ports Qt finds. Parity, data bits and stop bits each have one name table in which the
 * position is the value, and three templates serve them all, so reordering a table changes both
 * directions at once. No state is kept between calls.
 */
#include "transport/uCommNames.h"

#include <QSerialPortInfo>
#include <array>

namespace {

// A name too many does not compile, but one too few leaves a null pointer in the last place.
constexpr std::array<const char *, CParityCount> CParityNames{"None", "Odd", "Even", "Mark",
                                                              "Space"};
constexpr std::array<const char *, CByteSizeCount> CByteSizeNames{"_5", "_6", "_7", "_8"};
constexpr std::array<const char *, CStopBitsCount> CStopBitsNames{"_1", "_1_5", "_2"};
constexpr int CDefParity = 0;   // None
constexpr int CDefByteSize = 3; // 8 data bits
constexpr int CDefStopBits = 0; // 1 stop bit

template <std::size_t N> QString NameOf(const std::array<const char *, N> &ANames, int AValue)
{
    // Tested while still signed: the cast below would turn -1 into a huge index.
    if (AValue < 0 || AValue >= int(N))
        return QString();
    return QString::fromLatin1(ANames[std::size_t(AValue)]);
}

template <std::size_t N>
int ValueOf(const std::array<const char *, N> &ANames, const QString &AsName)
{
    // The match is case-sensitive: "_1_5" among the stop bits gives 1, "none" among the parities
    // gives -1.
    for (std::size_t i = 0; i < N; ++i)
        if (AsName == QLatin1String(ANames[i]))
            return int(i);
    return -1;
}

template <std::size_t N>
int FillList(const std::array<const char *, N> &ANames, QStringList &AList, int AValue,
             int ADefault)
{
    AList.clear();
    for (const char *name : ANames)
        AList << QString::fromLatin1(name);
    // The list is complete either way; a data bits value of 7 selects row 3, "_8".
    return (AValue >= 0 && AValue < int(N)) ? AValue : ADefault;
}

} // namespace

QStringList GetCommPortList()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

int FillCommPortList(QStringList &AList, const QString &AsCurrent)
{
    AList = GetCommPortList();
    if (AsCurrent.isEmpty())
        return -1;
    return int(AList.indexOf(AsCurrent));
}

int FillParityList(QStringList &AList, int AValue)
{
    return FillList(CParityNames, AList, AValue, CDefParity);
}

int FillByteSizeList(QStringList &AList, int AValue)
{
    return FillList(CByteSizeNames, AList, AValue, CDefByteSize);
}

int FillStopBitsList(QStringList &AList, int AValue)
{
    return FillList(CStopBitsNames, AList, AValue, CDefStopBits);
}

QString ParityName(int AValue)
{
    return NameOf(CParityNames, AValue);
}

QString ByteSizeName(int AValue)
{
    return NameOf(CByteSizeNames, AValue);
}

QString StopBitsName(int AValue)
{
    return NameOf(CStopBitsNames, AValue);
}

int StrToParity(const QString &AsName)
{
    return ValueOf(CParityNames, AsName);
}

int StrToByteSize(const QString &AsName)
{
    return ValueOf(CByteSizeNames, AsName);
}

int StrToStopBits(const QString &AsName)
{
    return ValueOf(CStopBitsNames, AsName);
}

TFcType StrToFcType(const QString &AsName)
{
    // Unknown text, "fc" in lower case included, gives no error value here.
    if (AsName == QLatin1String("FC"))
        return ftRtcCts;
    if (AsName == QLatin1String("FCR"))
        return ftXonXoff;
    return ftNone;
}
