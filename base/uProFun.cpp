#include "base/uProFun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int GetLocalIpList(QStringList &AList)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    QStringList found;
    for (ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !(ifa->ifa_flags & IFF_UP))
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
        const QString ip = QHostAddress(ntohl(sin->sin_addr.s_addr)).toString();
        if (!found.contains(ip))
            found.append(ip);
    }
    freeifaddrs(list);
    AList = found;
    return int(found.size());
}

void ListFiles(QStringList &AList, const QString &AsPathMask)
{
    AList.clear();
    // The folder part is kept as written and put in front of each name, so a relative mask
    // gives relative names; a backslash separates like "/" (masks written the other way).
    const qsizetype cut = std::max(AsPathMask.lastIndexOf(QLatin1Char('/')),
                                   AsPathMask.lastIndexOf(QLatin1Char('\\')));
    const QString prefix = AsPathMask.left(cut + 1);
    QString folder = prefix;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists())
        return;
    const QString mask =
        cut + 1 < AsPathMask.size() ? AsPathMask.mid(cut + 1) : QStringLiteral("*");
    const QStringList names =
        dir.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names)
        AList.append(prefix + name);
}

namespace {
// The version text the build put into the ELF section ".vanta_version" (see
// cmake/VantaVersion.cmake). Only 64-bit little-endian ELF files are ours.
QByteArray ReadVersionSection(const QString &AsFileName)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    uchar *data = file.map(0, size);
    if (!data || size < qint64(sizeof(Elf64_Ehdr)))
        return {};
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(data);
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        eh->e_ident[EI_DATA] != ELFDATA2LSB || eh->e_shentsize != sizeof(Elf64_Shdr))
        return {};
    const auto inFile = [size](quint64 offset, quint64 length) {
        return offset <= quint64(size) && length <= quint64(size) - offset;
    };
    if (!inFile(eh->e_shoff, quint64(eh->e_shnum) * sizeof(Elf64_Shdr)) ||
        eh->e_shstrndx >= eh->e_shnum)
        return {};
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(data + eh->e_shoff);
    const Elf64_Shdr &names = sections[eh->e_shstrndx];
    if (!inFile(names.sh_offset, names.sh_size))
        return {};
    static const char wanted[] = ".vanta_version";
    for (int i = 0; i < eh->e_shnum; ++i) {
        const Elf64_Shdr &sh = sections[i];
        if (sh.sh_name + sizeof(wanted) > names.sh_size)
            continue;
        const char *name = reinterpret_cast<const char *>(data + names.sh_offset + sh.sh_name);
        if (std::memcmp(name, wanted, sizeof(wanted)) != 0 || !inFile(sh.sh_offset, sh.sh_size))
            continue;
        const char *text = reinterpret_cast<const char *>(data + sh.sh_offset);
        return QByteArray(text, qsizetype(qstrnlen(text, uint(sh.sh_size))));
    }
    return {};
}
} // namespace

QString GetFileVersionStr(const QString &AsFileName)
{
    const QList<QByteArray> numbers = ReadVersionSection(AsFileName).split('.');
    if (numbers.size() < 3)
        return {};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint n = numbers.at(i).toUInt(&ok);
        if (!ok)
            return {};
        parts.append(QString::number(n));
    }
    return parts.join(QLatin1Char('.'));
}

namespace {
// Rows of /proc/net/udp or /proc/net/udp6 ("sl local_address rem_address st ... uid timeout
// inode") whose local port is AiPort: the local address as /proc prints it (32-bit words, each
// in host order) and the socket inode.
struct TUdpRow
{
    QList<quint32> Words; // one word for IPv4, four for IPv6
    QByteArray Inode;
};

QList<TUdpRow> UdpRowsOnPort(const QString &AsTable, quint16 AiPort)
{
    QList<TUdpRow> rows;
    QFile table(AsTable);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    table.readLine(); // header
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const QList<QByteArray> local = fields.at(1).split(':');
        if (local.size() != 2 || local.at(0).size() % 8 != 0)
            continue;
        bool okPort = false;
        if (local.at(1).toUInt(&okPort, 16) != AiPort || !okPort)
            continue;
        TUdpRow row;
        bool ok = true;
        for (qsizetype i = 0; ok && i < local.at(0).size(); i += 8)
            row.Words.append(local.at(0).mid(i, 8).toUInt(&ok, 16));
        if (!ok)
            continue;
        row.Inode = fields.at(9);
        rows.append(row);
    }
    return rows;
}

// Whether an IPv4 socket of ours could bind AiPort on one of the addresses (the wildcard when
// none is given); only a refusal for the address being in use counts.
bool Ipv4BindRefused(quint16 AiPort, const QSet<quint32> &AAddresses)
{
    for (const quint32 address : AAddresses) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(AiPort);
        sin.sin_addr.s_addr = address;
        const bool refused =
            ::bind(fd, reinterpret_cast<const sockaddr *>(&sin), sizeof sin) != 0 &&
            errno == EADDRINUSE;
        ::close(fd);
        if (refused)
            return true;
    }
    return false;
}

// Socket inodes of UDP sockets on AiPort that make our IPv4 bind on one of AAddresses fail:
// IPv4 sockets on the wildcard address or one of those addresses, IPv6 sockets on the IPv4-mapped
// form of those, and dual-stack sockets on [::]. Those appear only in /proc/net/udp6, which does
// not tell a dual-stack socket from an IPv6-only one: a test bind decides.
QSet<QByteArray> UdpSocketInodes(quint16 AiPort, const QStringList &AAddresses)
{
    QSet<quint32> addresses{0};
    QSet<quint32> ours;
    for (const QString &ip : AAddresses) {
        in_addr a{};
        if (inet_pton(AF_INET, ip.toLatin1().constData(), &a) == 1) {
            addresses.insert(a.s_addr); // /proc prints the address as a host-order hex number
            ours.insert(a.s_addr);
        }
    }
    if (ours.isEmpty())
        ours.insert(0);
    QSet<QByteArray> inodes;
    for (const TUdpRow &row : UdpRowsOnPort(QStringLiteral("/proc/net/udp"), AiPort))
        if (row.Words.size() == 1 && addresses.contains(row.Words.at(0)))
            inodes.insert(row.Inode);

    const quint32 mappedPrefix = htonl(0x0000FFFF); // ::ffff:a.b.c.d, third word
    QSet<QByteArray> anyV6;
    for (const TUdpRow &row : UdpRowsOnPort(QStringLiteral("/proc/net/udp6"), AiPort)) {
        if (row.Words.size() != 4 || row.Words.at(0) != 0 || row.Words.at(1) != 0)
            continue;
        if (row.Words.at(2) == mappedPrefix && addresses.contains(row.Words.at(3)))
            inodes.insert(row.Inode);
        else if (row.Words.at(2) == 0 && row.Words.at(3) == 0)
            anyV6.insert(row.Inode);
    }
    if (!anyV6.isEmpty() && inodes.isEmpty() && Ipv4BindRefused(AiPort, ours))
        inodes.unite(anyV6);
    return inodes;
}
} // namespace

qint64 GetUdpPortOwnerPid(quint16 AiPort, const QStringList &AAddresses)
{
    const QSet<QByteArray> inodes = UdpSocketInodes(AiPort, AAddresses);
    if (inodes.isEmpty())
        return 0;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pidText : pids) {
        bool ok = false;
        const qint64 pid = pidText.toLongLong(&ok);
        if (!ok)
            continue;
        const QDir fdDir(QStringLiteral("/proc/%1/fd").arg(pid));
        const QFileInfoList fds = fdDir.entryInfoList(QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &fd : fds) {
            const QString target = fd.symLinkTarget().isEmpty()
                                       ? QFile::symLinkTarget(fd.absoluteFilePath())
                                       : fd.symLinkTarget();
            // Targets read "socket:[12345]"; QFileInfo resolves them relative to the fd folder.
            const int open = target.lastIndexOf(QLatin1String("socket:["));
            if (open < 0)
                continue;
            const QString inode = target.mid(open + 8).chopped(1);
            if (inodes.contains(inode.toLatin1()))
                return pid;
        }
    }
    return 0;
}

bool IsUdpPortHeld(quint16 AiPort, const QStringList &AAddresses)
{
    return !UdpSocketInodes(AiPort, AAddresses).isEmpty();
}

QString GetProcessPath(qint64 APid)
{
    if (APid <= 0)
        return {};
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(APid));
}
