#pragma once
// Addresses and names in sequence, the common case of commissioning: the modules, in MAC order,
// get consecutive static addresses from a first one ("192.168.1.50/24") and names from a
// template ("Line3-{n}": 1, 2, ... in the same order; "{mac}": the module's MAC). The command
// that carries a module's static address is WANN (STATIC,address,mask,gateway), its name MID.

#include <QString>
#include <QStringList>
#include <vector>

struct TAddressSequence
{
    quint32 iFirst = 0; // host order
    int iPrefix = 24;
    quint32 iGateway = 0;
};

// "A.B.C.D/N" (N from 8 to 30) and an optional gateway inside that subnet; without one the
// gateway is the subnet's first host.
bool ParseAddressSequence(const QString &AsFirst, const QString &AsGateway,
                          TAddressSequence &ASequence, QString &AsError);
// AiCount consecutive addresses; false when they run past the subnet's last host or over its
// gateway.
bool SequenceAddresses(const TAddressSequence &ASequence, int AiCount, QStringList &AAddresses,
                       QString &AsError);
// The values of WANN that give a module the static address AsIp of the sequence's subnet.
QString StaticAddressValues(const TAddressSequence &ASequence, const QString &AsIp);

// A name from the template: "{n}" the module's number (from 1), "{mac}" its MAC.
QString NameFromTemplate(const QString &AsTemplate, int AiNumber, const QString &AsMac);

// The static address a setting gives its module (WANN=STATIC,address,...); empty for any other.
QString StaticAddressOf(const QString &AsCmd, const QString &AsValues);

struct TLocalSubnet
{
    quint32 iAddress = 0;
    int iPrefix = 32;
};
// The IPv4 subnets of this PC's interfaces that are up (loopback included).
std::vector<TLocalSubnet> LocalSubnets();
bool InLocalSubnet(const QString &AsIp, const std::vector<TLocalSubnet> &ASubnets);
