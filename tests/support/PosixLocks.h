/*
 * Counts the POSIX locks the current process holds on a file by matching the file's inode in
 * /proc/locks. Gives -1 when the file cannot be stat'ed or /proc/locks cannot be read.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace shelvar::test {

// POSIX locks this process holds on the file, as /proc/locks lists them.
inline int locksHeldOn(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    // Each line gives the locked file as device:inode, so the ':' + inode tail ties a line to this
    // file; the device part is not compared.
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino));
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    int n = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // After collapsing spaces, field 1 is the lock class, field 4 the holding pid and field 5
        // the device and inode.
        if (f.size() > 5 && f.at(1) == "POSIX" && f.at(4) == pid && f.at(5).endsWith(inode))
            ++n;
    }
    return n;
}

} // namespace shelvar::test
