#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace shelvar {

// The lending receipt and the test receipt as the bytes a POS printer takes
// (GBK text lines ended by CR LF, then the paper feed), and the port they go
// to: "LPT1".."LPT3" are /dev/lp0..2, "COM1".."COM9" /dev/ttyS0..8, any other
// text is a path (a device such as /dev/usb/lp0, or a file).
namespace receipt {

// Vertical tab, then ESC "J" 140: feeds the paper past the tear bar.
QByteArray feedSequence();
// The lines in GBK, each ended by CR LF, then the feed sequence as a line of its own.
QByteArray bytes(const QStringList& lines);
// " ", the library's name, "1:" and the first title, ..., the time, the administrator.
QByteArray lendingReceipt(const QString& libraryName, const QStringList& titles, const QDateTime& now,
                          const QString& admin);
QByteArray testReceipt(const QString& softname, const QString& admin, const QDateTime& now, const QString& text);
// The time as receipts print it: "yy-MM-dd hh:mm:ss".
QString timeText(const QDateTime& now);

// Where a port name writes to; an empty name or "0" is "LPT1".
QString devicePath(const QString& port);

// A port checked before anything is written to it.
struct PortCheck {
    QString path;           // the device or file
    QString refusal;        // why nothing may be written there; empty when it may
    bool replacesFile = false; // an existing regular file whose content would be lost: ask first
    bool missing = false;      // a device that is not there (yet): the only refusal a setting may keep
};
// ownFiles: the program's own files (database, settings), never to be
// opened as a port: opening the database through another handle would drop
// SQLite's locks, and writing it would destroy it.
PortCheck checkPort(const QString& port, const QStringList& ownFiles);
QString replaceQuestion(const QString& path);

// Opens the checked path, writes all bytes and closes it; a device that takes
// no bytes for a few seconds counts as failed. Returns the error text, or
// empty when everything was written.
QString writePort(const PortCheck& port, const QByteArray& data);

} // namespace receipt
} // namespace shelvar
