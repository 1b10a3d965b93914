/*
 * Turns a first address with its prefix into a run of static module addresses, and reads such
 * addresses back out of settings. Addresses are handled as host-order 32-bit numbers, so masks and
 * steps are plain arithmetic, and become text at the edges. SequenceAddresses relies on a sequence
 * that ParseAddressSequence accepted: it checks the end of the run and the gateway, but not the
 * prefix or the first host again. StaticAddressOf picks out the field that StaticAddressValues
 * writes second.
 */
#include "jobs/uAddressSequence.h"

#include "base/uAddressText.h"
#include "jobs/uJobValues.h"

#include <QNetworkInterface>

namespace {

// Prefix 0 is a case of its own because shifting a 32-bit value by 32 is undefined in C++. Prefix
// 24 shifts by 8 and gives 255.255.255.0.
quint32 MaskOf(int AiPrefix)
{
    return AiPrefix <= 0 ? 0 : ~quint32(0) << (32 - AiPrefix);
}

} // namespace

// ASequence is filled before the gateway and host checks, so after a false return its contents
// must not be used.
bool ParseAddressSequence(const QString &AsFirst, const QString &AsGateway,
                          TAddressSequence &ASequence, QString &AsError)
{
    const QStringList parts = AsFirst.split(QLatin1Char('/'));
    bool ok = parts.size() == 2;
    const int prefix = ok ? parts.at(1).toInt(&ok) : 0;
    quint32 first = 0;
    if (!ok || prefix < 8 || prefix > 30 || !DottedIPv4Value(parts.at(0), first)) {
        AsError = QStringLiteral("--assign-ip: \"%1\" is no first address with its subnet "
                                 "(A.B.C.D/N, N from 8 to 30)")
                      .arg(AsFirst);
        return false;
    }
    const quint32 mask = MaskOf(prefix);
    ASequence.iFirst = first;
    ASequence.iPrefix = prefix;
    ASequence.iGateway = (first & mask) + 1;
    if (!AsGateway.isEmpty() && !DottedIPv4Value(AsGateway, ASequence.iGateway)) {
        AsError =
            QStringLiteral("--gateway: \"%1\" is no plain dotted IPv4 address").arg(AsGateway);
        return false;
    }
    if ((ASequence.iGateway & mask) != (first & mask)) {
        AsError = QStringLiteral("--gateway %1 is outside %2/%3")
                      .arg(IPv4Text(ASequence.iGateway), IPv4Text(first & mask))
                      .arg(prefix);
        return false;
    }
    // Host bits all zero or all one cannot belong to a module: with /24 that refuses .0 and .255.
    if ((first & ~mask) == 0 || (first & ~mask) == ~mask) {
        AsError = QStringLiteral("--assign-ip: %1 is the subnet's own or broadcast address")
                      .arg(IPv4Text(first));
        return false;
    }
    return true;
}

bool SequenceAddresses(const TAddressSequence &ASequence, int AiCount, QStringList &AAddresses,
                       QString &AsError)
{
    AAddresses.clear();
    const quint32 mask = MaskOf(ASequence.iPrefix);
    const quint32 lastHost = (ASequence.iFirst | ~mask) - 1;
    // Added in 64 bits, so a run near the top of the address range cannot wrap round and pass the
    // check. A count below 1 is checked as one address but yields an empty list.
    const quint64 last = quint64(ASequence.iFirst) + quint64(qMax(AiCount, 1)) - 1;
    if (last > lastHost) {
        AsError = QStringLiteral("%1 addresses from %2 run past the subnet %3/%4 (its last host "
                                 "is %5)")
                      .arg(AiCount)
                      .arg(IPv4Text(ASequence.iFirst), IPv4Text(ASequence.iFirst & mask))
                      .arg(ASequence.iPrefix)
                      .arg(IPv4Text(lastHost));
        return false;
    }
    if (ASequence.iGateway >= ASequence.iFirst && ASequence.iGateway <= last) {
        AsError = QStringLiteral("%1 addresses from %2 include the gateway %3")
                      .arg(AiCount)
                      .arg(IPv4Text(ASequence.iFirst), IPv4Text(ASequence.iGateway));
        return false;
    }
    for (int i = 0; i < AiCount; ++i)
        AAddresses << IPv4Text(ASequence.iFirst + quint32(i));
    return true;
}

QString StaticAddressValues(const TAddressSequence &ASequence, const QString &AsIp)
{
    return QStringLiteral("STATIC,%1,%2,%3")
        .arg(AsIp, IPv4Text(MaskOf(ASequence.iPrefix)), IPv4Text(ASequence.iGateway));
}

QString NameFromTemplate(const QString &AsTemplate, int AiNumber, const QString &AsMac)
{
    return QString(AsTemplate)
        .replace(QLatin1String("{n}"), QString::number(AiNumber))
        .replace(QLatin1String("{mac}"), AsMac);
}

QString StaticAddressOf(const QString &AsCmd, const QString &AsValues)
{
    if (AsCmd.compare(QLatin1String("WANN"), Qt::CaseInsensitive) != 0)
        return QString();
    // Missing fields read as empty through value(), so a bare "STATIC" gives an empty address
    // instead of an index out of range.
    const QStringList fields = SplitModuleValues(AsValues);
    if (fields.value(0).trimmed().compare(QLatin1String("STATIC"), Qt::CaseInsensitive) != 0)
        return QString();
    return fields.value(1).trimmed();
}

std::vector<TLocalSubnet> LocalSubnets()
{
    std::vector<TLocalSubnet> subnets;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                subnets.push_back({e.ip().toIPv4Address(), e.prefixLength()});
    }
    return subnets;
}

bool InLocalSubnet(const QString &AsIp, const std::vector<TLocalSubnet> &ASubnets)
{
    quint32 ip = 0;
    if (!DottedIPv4Value(AsIp, ip))
        return false;
    for (const TLocalSubnet &s : ASubnets)
        if ((ip & MaskOf(s.iPrefix)) == (s.iAddress & MaskOf(s.iPrefix)))
            return true;
    return false;
}
