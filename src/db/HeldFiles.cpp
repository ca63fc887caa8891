/*
 * Finds the regular files this process holds open by stat()ing each entry of /proc/self/fd, which
 * follows the descriptor without opening the file, and compares files by device and inode. So
 * isHeld() can check a path by stat() alone.
 */
#include "db/HeldFiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace shelvar::heldfiles {

namespace {

FileId statId(const QByteArray& nativePath)
{
    struct stat st {};
    // A failed stat() or anything other than a regular file gives {0,0}, which both
    // heldByProcess() and isHeld() treat as no file.
    if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

QSet<FileId> heldByProcess()
{
    QSet<FileId> out;
    // stat() through /proc/self/fd/N follows the descriptor to its file
    // without opening anything.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const FileId id = statId(QFile::encodeName(fds.filePath(fd)));
        if (id != FileId{0, 0})
            out.insert(id);
    }
    return out;
}

FileId idOf(const QString& path)
{
    return statId(QFile::encodeName(path));
}

bool isHeld(const QString& path)
{
    const FileId id = idOf(path);
    return id != FileId{0, 0} && heldByProcess().contains(id);
}

} // namespace shelvar::heldfiles
