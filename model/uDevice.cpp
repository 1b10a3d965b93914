/*
 * Keeps the registry of modules that answered a search, detects modules that clash over an address
 * or a MAC, and finds the module behind a peer address. FItems owns the devices, while FByMac,
 * FByIp, FByPeer and FOwner hold plain pointers to them and must be filled and cleared along with
 * it. A search round runs BeginRound, then Register for each answer, then EndRound. Register
 * raises conflicts as soon as they show; EndRound marks silent rows stale and drops address and
 * MAC conflicts the round did not confirm.
 */
#include "model/uDevice.h"

#include "base/uPublic.h"
#include "model/uModelResStr.h"

#include <algorithm>

// The order of tests in ConflictWords is the priority here: a device with both ckIp and ckPaths
// gives "ip".
QString ConflictWord(TConflicts ASet)
{
    const QStringList words = ConflictWords(ASet);
    return words.isEmpty() ? QStringLiteral("none") : words.first();
}

QStringList ConflictWords(TConflicts ASet)
{
    QStringList words;
    if (ASet & ckIp)
        words << QStringLiteral("ip");
    if (ASet & ckMac)
        words << QStringLiteral("mac");
    if (ASet & ckSource)
        words << QStringLiteral("nat");
    if (ASet & ckPaths)
        words << QStringLiteral("paths");
    return words;
}

// CommandKey is built from these fields. Changing them on an indexed device would leave its
// entries in FByPeer and FOwner under the old key.
void TDevice::SetDBinding(const TUdpBinding &ABinding)
{
    FBindIP = ABinding.IP;
    FBindPeerIP = ABinding.PeerIP;
    FBindPort = ABinding.Port;
    FBindPeerPort = ABinding.PeerPort;
    FBindIndex = ABinding.Index;
}

QString TDevice::PathText(const TUdpBinding &APath)
{
    return QStringLiteral("%1 -> %2:%3").arg(APath.IP, APath.PeerIP).arg(APath.PeerPort);
}

QString TDevice::GetDevRowName(const QString &AsMac)
{
    Q_UNUSED(AsMac) // one device row serves every device
    return QStringLiteral("cxGrid_Dev_Dev");
}

QString TDevice::GetDevRowCaption(const QString &AsMac)
{
    const QString mac = AsMac.isEmpty() ? QString() : QStringLiteral("[ %1 ]").arg(AsMac);
    return GetResStr(resParamsQueryFromDevice) + mac + QStringLiteral(" : ");
}

// Stamps the device with the current round, so it counts as heard and is not stale at the next
// EndRound. Each device has its own allocation, so the pointers in the indexes survive growth of
// FItems.
TDevice *TDevices::Append()
{
    FItems.push_back(std::make_unique<TDevice>());
    FItems.back()->FiHeardRound = FiRound;
    return FItems.back().get();
}

// Adds without looking for an existing row; Register does that first. Gives null, adding nothing,
// when the address is not IPv4 or neither text is a MAC.
TDevice *TDevices::AddEx(const QString &AsIp, const QString &AsMac, const QString &AsName,
                         const QString &AsVer, const TUdpBinding &ABinding)
{
    if (!IsIPv4Str(AsIp))
        return nullptr;
    const QString *mac = nullptr;
    const QString *name = nullptr;
    if (IsMacStr(AsMac)) {
        mac = &AsMac;
        name = &AsName;
    } else if (IsMacStr(AsName)) {
        // Some modules report their name before their MAC.
        mac = &AsName;
        name = &AsMac;
    } else {
        return nullptr;
    }
    TDevice *dev = Append();
    dev->setDsIp(AsIp);
    dev->setDsMac(*mac);
    dev->setDsName(*name);
    dev->setDsVer(AsVer);
    dev->SetDBinding(ABinding);
    dev->FPaths.push_back(ABinding);
    Index(dev);
    return dev;
}

// Call it after address, MAC and binding are set, since the keys come from them. FByPeer, FByMac
// and FByIp can hold several devices per key; FOwner answers with the latest.
void TDevices::Index(TDevice *ADev)
{
    const QString key = CommandKey(ADev);
    FByPeer.insert(key, ADev);
    FOwner.insert(key, ADev);
    FByMac.insert(MacKey(ADev->DsMac()), ADev);
    FByIp.insert(ADev->DsIp(), ADev);
}

// Reduces a MAC to upper-case letters and digits, so that spellings compare equal: "aa-bb-0c" and
// "AABB0C" both give "AABB0C". The shortcut must accept just texts that the loop below would
// return unchanged.
QString TDevices::MacKey(const QString &AsMac)
{
    // Modules write their MAC as twelve upper-case digits: that text is its own key, shared
    // rather than rebuilt for every answer.
    const bool bKeyAlready = std::all_of(AsMac.cbegin(), AsMac.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
    if (bKeyAlready)
        return AsMac;
    QString key;
    key.reserve(AsMac.size());
    for (const QChar c : AsMac)
        if (c.isLetterOrNumber())
            key += c.toUpper();
    return key;
}

// AResult lists a conflict only when the device did not have it yet, so a lasting one is reported
// once.
void TDevices::Raise(TDevice *ADev, TConflictKind AKind, TRegistration &AResult)
{
    // Noted even when the flag is already set: EndRound keeps an address or MAC conflict only if
    // it was seen again in this round.
    if ((AKind & (ckIp | ckMac)) != 0)
        ADev->FRoundConflicts |= AKind;
    if (ADev->HasConflict(AKind))
        return;
    ADev->FConflicts |= AKind;
    AResult.Raised.emplace_back(ADev, AKind);
}

// Compares a device with those already heard in this round, so a clash shows when the second one
// answers. If A and B report the same address with different MACs, A finds nobody, then B's answer
// flags both.
void TDevices::HeardInRound(TDevice *ADev, TRegistration &AResult)
{
    // Only modules heard in this round count: a row from an earlier round may be the same
    // address before it was given to another module.
    const QString macKey = MacKey(ADev->DsMac());
    // Equal keys lie next to each other in the hash, so the loop ends at the first other key.
    for (auto it = FByIp.constFind(ADev->DsIp()); it != FByIp.cend() && it.key() == ADev->DsIp();
         ++it) {
        TDevice *other = it.value();
        if (other == ADev || other->FiHeardRound != FiRound || MacKey(other->DsMac()) == macKey)
            continue;
        Raise(other, ckIp, AResult);
        Raise(ADev, ckIp, AResult);
    }
    // The reverse case: the same MAC reported under two different addresses.
    for (auto it = FByMac.constFind(macKey); it != FByMac.cend() && it.key() == macKey; ++it) {
        TDevice *other = it.value();
        if (other == ADev || other->FiHeardRound != FiRound || other->DsIp() == ADev->DsIp())
            continue;
        Raise(other, ckMac, AResult);
        Raise(ADev, ckMac, AResult);
    }
}

// Takes in one answer: it refreshes the row with the same MAC and address, or else adds one. A
// module whose address changed therefore gets a second row. Dev stays null when AddEx refuses the
// data.
TRegistration TDevices::Register(const QString &AsIp, const QString &AsMac, const QString &AsName,
                                 const QString &AsVer, const TUdpBinding &ABinding)
{
    TRegistration result;
    const QString mac = IsMacStr(AsMac) ? AsMac : AsName; // name-first modules swap the two
    const QString peer = PeerKey(ABinding.PeerIP, ABinding.PeerPort);
    // A module already known: the same MAC reporting the same address.
    const QString macKey = MacKey(mac);
    for (auto it = FByMac.constFind(macKey); it != FByMac.cend() && it.key() == macKey; ++it) {
        TDevice *dev = it.value();
        if (dev->DsIp() != AsIp || !IsIPv4Str(AsIp))
            continue;
        result.Dev = dev;
        // The latest module to answer from a peer owns it; AddressTakenBy and GetDevByPeer rely on
        // this.
        FOwner.insert(peer, dev);
        if (dev->FbStale) {
            dev->FbStale = false;
            result.bHeardAgain = true;
        }
        // Once per round, however many paths carry the answer.
        if (dev->FiHeardRound != FiRound) {
            dev->FiHeardRound = FiRound;
            HeardInRound(dev, result);
        }
        // A module restarted with new firmware answers with its new version: the list and an
        // upgrade's proof read the version from here.
        if (!AsVer.isEmpty() && AsVer != dev->DsVer()) {
            dev->setDsVer(AsVer);
            result.bNewVersion = true;
        }
        // A path is the local address plus the sender's address and port; the local port and the
        // index do not count.
        bool known = false;
        for (const TUdpBinding &path : dev->FPaths)
            known = known || (path.IP == ABinding.IP && path.PeerIP == ABinding.PeerIP &&
                              path.PeerPort == ABinding.PeerPort);
        if (!known) {
            result.bNewPath = true;
            dev->FPaths.push_back(ABinding);
            // Two local addresses can hear the same peer. A second entry for the device would make
            // SharingAddress list it twice.
            bool heardThere = false;
            for (auto p = FByPeer.constFind(peer); p != FByPeer.cend() && p.key() == peer; ++p)
                heardThere = heardThere || p.value() == dev;
            if (!heardThere)
                FByPeer.insert(peer, dev);
            Raise(dev, ckPaths, result);
            if (ABinding.PeerIP != AsIp)
                Raise(dev, ckSource, result);
        }
        return result;
    }
    TDevice *dev = AddEx(AsIp, AsMac, AsName, AsVer, ABinding);
    if (dev == nullptr)
        return result;
    result.Dev = dev;
    result.bNew = true;
    HeardInRound(dev, result);
    // An empty peer address names no sender, so there is nothing to compare with the reported
    // address.
    if (!ABinding.PeerIP.isEmpty() && ABinding.PeerIP != AsIp)
        Raise(dev, ckSource, result);
    return result;
}

// Raising the number makes all rows unheard at once. FConflicts stays as it is, so the old flags
// remain visible until EndRound.
void TDevices::BeginRound()
{
    ++FiRound;
    for (const auto &dev : FItems)
        dev->FRoundConflicts = ckNone;
}

// Returns just the rows whose stale mark or conflicts changed. If two modules shared an address
// last round and one answers now, the silent one turns stale and both lose ckIp, so both are
// returned.
std::vector<TDevice *> TDevices::EndRound()
{
    std::vector<TDevice *> changed;
    for (const auto &item : FItems) {
        TDevice *dev = item.get();
        const bool stale = dev->FiHeardRound != FiRound;
        // The other kinds, ckSource and ckPaths, outlast the round; address and MAC conflicts are
        // rebuilt from it, and a stale row gets none.
        TConflicts conflicts = dev->FConflicts & ~TConflicts(ckIp | ckMac);
        if (!stale)
            conflicts |= dev->FRoundConflicts & (ckIp | ckMac);
        if (stale == dev->FbStale && conflicts == dev->FConflicts)
            continue;
        dev->FbStale = stale;
        dev->FConflicts = conflicts;
        changed.push_back(dev);
    }
    return changed;
}

// Finds the other modules, not stale, that were heard from the peer ADev's commands go to. Rows
// with the same MAC are left out, being the same module by that key.
std::vector<TDevice *> TDevices::SharingAddress(const TDevice *ADev) const
{
    std::vector<TDevice *> others;
    if (ADev == nullptr || ADev->BindPeerIP().isEmpty())
        return others;
    const QString key = CommandKey(ADev);
    const QString mac = MacKey(ADev->DsMac());
    for (auto it = FByPeer.constFind(key); it != FByPeer.cend() && it.key() == key; ++it) {
        TDevice *other = it.value();
        if (other != ADev && !other->Stale() && MacKey(other->DsMac()) != mac)
            others.push_back(other);
    }
    return others;
}

TDevice *TDevices::AddressTakenBy(const TDevice *ADev) const
{
    if (ADev == nullptr || ADev->BindPeerIP().isEmpty())
        return nullptr;
    TDevice *owner = FOwner.value(CommandKey(ADev), nullptr);
    // Null both when ADev is still the owner and when the peer has no owner.
    return owner != ADev ? owner : nullptr;
}

// An empty text means no obstacle was found. Sharing is tested first because it can name several
// modules; a stale row skips that test but can still have lost its address to a new owner.
QString TDevices::WhyNotAddressable(const TDevice *ADev) const
{
    // A stale row is not in conflict with anyone: its address simply went to another module.
    const std::vector<TDevice *> others =
        ADev == nullptr || ADev->Stale() ? std::vector<TDevice *>() : SharingAddress(ADev);
    if (!others.empty()) {
        QStringList macs;
        for (const TDevice *other : others)
            macs << other->DsMac();
        return GetResStr(resWhyIpShared).arg(ADev->BindPeerIP(), macs.join(QStringLiteral(", ")));
    }
    if (const TDevice *owner = AddressTakenBy(ADev))
        return GetResStr(resWhyAddressTaken).arg(ADev->BindPeerIP(), owner->DsMac());
    return QString();
}

// Builds "address|port". The 6 extra characters are the separator and up to five digits, as 65535
// needs; port 502 uses four of them and truncate drops the other two.
QString TDevices::PeerKey(const QString &AsIp, quint16 AiPort)
{
    // One allocation: every datagram looks its sender up by this key.
    QString key(AsIp.size() + 6, Qt::Uninitialized);
    QChar *to = std::copy(AsIp.cbegin(), AsIp.cend(), key.begin());
    *to++ = QLatin1Char('|');
    char16_t digits[5];
    int n = 0;
    // Digits come out last first, 2, 0, 5 for 502, and are written back in reverse. Testing at the
    // end gives port 0 its "0".
    do {
        digits[n++] = char16_t('0' + AiPort % 10);
        AiPort /= 10;
    } while (AiPort != 0);
    while (n > 0)
        *to++ = QChar(digits[--n]);
    key.truncate(to - key.cbegin());
    return key;
}

QString TDevices::CommandKey(const TDevice *ADev)
{
    return PeerKey(ADev->BindPeerIP(), ADev->BindPeerPort());
}

// The device enters neither FByMac nor FByIp, so Register cannot find it. Unlike in Index, the
// first bare device keeps the ownership.
TDevice *TDevices::Add()
{
    TDevice *dev = Append();
    // A bare device has no peer, which an empty binding names.
    const QString key = PeerKey(QString(), 0);
    FByPeer.insert(key, dev);
    if (!FOwner.contains(key))
        FOwner.insert(key, dev);
    return dev;
}

// Destroys the devices, so pointers handed out earlier become invalid. The indexes go first and
// thus never point to a destroyed device; the round number runs on.
void TDevices::Clear()
{
    ++FiClearCount;
    FOwner.clear();
    FByPeer.clear();
    FByMac.clear();
    FByIp.clear();
    FItems.clear();
}

TDevice *TDevices::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(AIndex)].get();
}

int TDevices::HeardInRoundCount() const
{
    int count = 0;
    for (const auto &dev : FItems)
        if (dev->FiHeardRound == FiRound)
            ++count;
    return count;
}

int TDevices::SelectedCount() const
{
    int count = 0;
    for (const auto &dev : FItems)
        if (dev->DbChecked())
            ++count;
    return count;
}

// AIndex counts checked rows only: with rows 1 and 4 checked, index 1 gives row 4. Past the last
// one the result is null.
TDevice *TDevices::GetSelectedItem(int AIndex) const
{
    if (AIndex < 0)
        return nullptr;
    int seen = 0;
    for (const auto &dev : FItems) {
        if (!dev->DbChecked())
            continue;
        if (seen == AIndex)
            return dev.get();
        ++seen;
    }
    return nullptr;
}

TDevice *TDevices::GetDevByPeer(const TUdpBinding &ABinding) const
{
    return FOwner.value(PeerKey(ABinding.PeerIP, ABinding.PeerPort), nullptr);
}

// Compares the exact text, not MacKey, so another spelling of the same MAC is not found. Of
// several rows with that MAC the earliest added wins.
TDevice *TDevices::GetDevByMac(const QString &AsMac) const
{
    for (const auto &dev : FItems)
        if (dev->DsMac() == AsMac)
            return dev.get();
    return nullptr;
}

QString TDevices::GetDevsRowName(const TDevices &ADevs)
{
    Q_UNUSED(ADevs)
    return QStringLiteral("cxGrid_Devs_SelectedCount");
}

// Names the first and last checked rows in list order; rows between them need not be checked. With
// none checked the count is 0 and the brackets are left out.
QString TDevices::GetDevsRowCaption(const TDevices &ADevs)
{
    const TDevice *first = nullptr;
    const TDevice *last = nullptr;
    int count = 0;
    for (const auto &dev : ADevs.FItems) {
        if (!dev->DbChecked())
            continue;
        if (first == nullptr)
            first = dev.get();
        last = dev.get();
        ++count;
    }
    QString selection;
    if (count == 1)
        selection = QStringLiteral(" [ %1 ]").arg(first->DsMac());
    else if (count > 1)
        selection = QStringLiteral(" [ %1 .. %2 ]").arg(first->DsMac(), last->DsMac());
    // Concatenated, not arg()-chained: a translation may itself contain "%1".
    return GetResStr(resDevsSelectedNum) + QStringLiteral(" : ") + QString::number(count) +
           QLatin1Char(' ') + selection + QLatin1Char(',') + GetResStr(resSelectedEffect);
}
