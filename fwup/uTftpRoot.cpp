/*
 * Resolves a requested name to a canonical path and grants it only if that path is a file below
 * the canonical root. Textual checks come first, then links are resolved and the result is
 * compared with the root.
 */
#include "fwup/uTftpRoot.h"

#include "fwup/uTftpPacket.h"

#include <QDir>
#include <QFileInfo>

TTftpGrant TftpGrantUnderRoot(const QString &ARoot, const QString &AFileName)
{
    const QString root = QFileInfo(ARoot).canonicalFilePath();
    if (root.isEmpty())
        return TTftpGrant::Refuse(teFileNotFound, QStringLiteral("File not found"));
    if (AFileName.isEmpty() || AFileName.startsWith(QLatin1Char('/')))
        return TTftpGrant::Refuse(teAccessViolation, QStringLiteral("Access violation"));
    const QStringList parts = AFileName.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return TTftpGrant::Refuse(teAccessViolation, QStringLiteral("Access violation"));
    // The canonical path has every link resolved: it must still lie inside the root.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    const QFileInfo info(prefix + AFileName);
    const QString path = info.canonicalFilePath();
    if (path.isEmpty() || !info.isFile())
        return TTftpGrant::Refuse(teFileNotFound, QStringLiteral("File not found"));
    // The trailing slash in prefix counts: with root /srv/tftp, a link to /srv/tftp-old/x would
    // pass a test without it.
    if (!path.startsWith(prefix))
        return TTftpGrant::Refuse(teAccessViolation, QStringLiteral("Access violation"));
    return TTftpGrant::File(path);
}
