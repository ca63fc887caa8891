#pragma once

#include <QString>

namespace shelvar::journal {

// SQLite's write-ahead log keeps its index in shared memory (the -shm file),
// which workstations on a network file system do not share: two of them
// writing book.db on a share in WAL mode corrupt it. So the database runs in
// WAL mode on a local disk and with the classic rollback journal ("delete")
// when its folder is on a network file system (NFS, SMB/CIFS, and the like).

// The journal mode for a file system type as statfs() reports it.
QString modeForFileSystem(quint64 statfsType);
// The journal mode for the database at path (its folder's file system).
QString modeFor(const QString& databasePath);

} // namespace shelvar::journal
