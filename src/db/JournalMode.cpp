#include "db/JournalMode.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace shelvar::journal {

QString modeForFileSystem(quint64 type)
{
    switch (type) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
    case 0x65735546: // FUSE (sshfs and other user-space mounts)
    case 0x01161970: // GFS2
    case 0x7461636F: // OCFS2
    case 0x0BD00BD0: // Lustre
        return QStringLiteral("delete");
    default:
        return QStringLiteral("wal");
    }
}

QString modeFor(const QString& databasePath)
{
#ifdef Q_OS_LINUX
    const QString folder = QFileInfo(databasePath).absolutePath();
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) == 0)
        return modeForFileSystem(quint64(quint32(fs.f_type)));
#else
    Q_UNUSED(databasePath);
#endif
    return QStringLiteral("wal");
}

} // namespace shelvar::journal
