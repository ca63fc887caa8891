#pragma once

#include <QSet>
#include <QString>
#include <utility>

namespace shelvar::heldfiles {

// SQLite's locks are POSIX advisory locks, and the kernel drops every such
// lock a process holds on a file as soon as the process closes *any* handle
// to that file. So a file this process already holds open (the database, its
// -wal and -shm files) must never be opened a second time, not even to peek
// at its first bytes. These helpers tell which files those are.

// A file's identity: device and inode.
using FileId = std::pair<quint64, quint64>;

// Every regular file this process holds open right now. Empty where the
// system cannot tell (no /proc).
QSet<FileId> heldByProcess();
// The identity of the file at path; nullopt-like {0,0} when it does not exist.
FileId idOf(const QString& path);
// True when path names a file this process holds open.
bool isHeld(const QString& path);

} // namespace shelvar::heldfiles
