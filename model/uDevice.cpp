#include "model/uDevice.h"

#include "base/uPublic.h"

#include <algorithm>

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

TDevice *TDevices::Append()
{
    FItems.push_back(std::make_unique<TDevice>());
    return FItems.back().get();
}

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

void TDevices::Index(TDevice *ADev)
{
    const QString key = PeerKey(ADev->BindPeerIP(), ADev->BindPeerPort());
    if (!FByPeer.contains(key))
        FByPeer.insert(key, ADev);
    FByMac.insert(MacKey(ADev->DsMac()), ADev);
    FByIp.insert(ADev->DsIp(), ADev);
}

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

TRegistration TDevices::Register(const QString &AsIp, const QString &AsMac, const QString &AsName,
                                 const QString &AsVer, const TUdpBinding &ABinding)
{
    TRegistration result;
    const QString mac = IsMacStr(AsMac) ? AsMac : AsName; // name-first modules swap the two
    const auto raise = [&result](TDevice *ADev, TConflictKind AKind) {
        if (ADev->HasConflict(AKind))
            return;
        ADev->FConflicts |= AKind;
        result.Raised.emplace_back(ADev, AKind);
    };
    // A module already known: the same MAC reporting the same address.
    const QString macKey = MacKey(mac);
    for (auto it = FByMac.constFind(macKey); it != FByMac.cend() && it.key() == macKey; ++it) {
        TDevice *dev = it.value();
        if (dev->DsIp() != AsIp || !IsIPv4Str(AsIp))
            continue;
        result.Dev = dev;
        // A module restarted with new firmware answers with its new version: the list and an
        // upgrade's proof read the version from here.
        if (!AsVer.isEmpty() && AsVer != dev->DsVer()) {
            dev->setDsVer(AsVer);
            result.bNewVersion = true;
        }
        bool known = false;
        for (const TUdpBinding &path : dev->FPaths)
            known = known || (path.IP == ABinding.IP && path.PeerIP == ABinding.PeerIP &&
                              path.PeerPort == ABinding.PeerPort);
        if (!known) {
            result.bNewPath = true;
            dev->FPaths.push_back(ABinding);
            const QString key = PeerKey(ABinding.PeerIP, ABinding.PeerPort);
            if (!FByPeer.contains(key))
                FByPeer.insert(key, dev);
            raise(dev, ckPaths);
            if (ABinding.PeerIP != AsIp)
                raise(dev, ckSource);
        }
        return result;
    }
    TDevice *dev = AddEx(AsIp, AsMac, AsName, AsVer, ABinding);
    if (dev == nullptr)
        return result;
    result.Dev = dev;
    result.bNew = true;
    for (auto it = FByIp.constFind(AsIp); it != FByIp.cend() && it.key() == AsIp; ++it) {
        if (it.value() == dev || MacKey(it.value()->DsMac()) == macKey)
            continue;
        raise(it.value(), ckIp);
        raise(dev, ckIp);
    }
    for (auto it = FByMac.constFind(macKey); it != FByMac.cend() && it.key() == macKey; ++it) {
        if (it.value() == dev)
            continue;
        raise(it.value(), ckMac);
        raise(dev, ckMac);
    }
    if (!ABinding.PeerIP.isEmpty() && ABinding.PeerIP != AsIp)
        raise(dev, ckSource);
    return result;
}

QString TDevices::PeerKey(const QString &AsIp, quint16 AiPort)
{
    // One allocation: every datagram looks its sender up by this key.
    QString key(AsIp.size() + 6, Qt::Uninitialized);
    QChar *to = std::copy(AsIp.cbegin(), AsIp.cend(), key.begin());
    *to++ = QLatin1Char('|');
    char16_t digits[5];
    int n = 0;
    do {
        digits[n++] = char16_t('0' + AiPort % 10);
        AiPort /= 10;
    } while (AiPort != 0);
    while (n > 0)
        *to++ = QChar(digits[--n]);
    key.truncate(to - key.cbegin());
    return key;
}

TDevice *TDevices::Add()
{
    TDevice *dev = Append();
    // A bare device has no peer, which an empty binding names.
    const QString key = PeerKey(QString(), 0);
    if (!FByPeer.contains(key))
        FByPeer.insert(key, dev);
    return dev;
}

void TDevices::Clear()
{
    ++FiClearCount;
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

int TDevices::SelectedCount() const
{
    int count = 0;
    for (const auto &dev : FItems)
        if (dev->DbChecked())
            ++count;
    return count;
}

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
    return FByPeer.value(PeerKey(ABinding.PeerIP, ABinding.PeerPort), nullptr);
}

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
