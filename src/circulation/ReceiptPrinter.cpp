/*
 * Builds receipt byte streams and sends them to a printer port. lendingReceipt and testReceipt
 * assemble text lines and hand them to bytes, which encodes each line and appends the feed.
 * devicePath turns a port name into a path, checkPort inspects that path before anything is
 * written, and writePort writes the bytes. Callers run checkPort first and pass its result to
 * writePort, which writes nothing when checkPort refused.
 */
#include "circulation/ReceiptPrinter.h"

#include "db/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shelvar::receipt {

QByteArray feedSequence()
{
    return QByteArray("\x0B\x1B\x4A\x8C", 4);
}

QByteArray bytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += gbk::encode(line) + "\r\n";
    // Even an empty list of lines yields the feed sequence and its line end.
    out += feedSequence() + "\r\n";
    return out;
}

QString timeText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yy-MM-dd hh:mm:ss"));
}

QByteArray lendingReceipt(const QString& libraryName, const QStringList& titles, const QDateTime& now,
                          const QString& admin)
{
    // A single-space line comes before the name, and titles are numbered from 1, e.g. {"A","B"}
    // gives "1:A" and "2:B".
    QStringList lines{QStringLiteral(" "), libraryName};
    for (int i = 0; i < titles.size(); ++i)
        lines << QStringLiteral("%1:%2").arg(i + 1).arg(titles[i]);
    lines << QStringLiteral("打印时间:") + timeText(now) << QStringLiteral("管理员: ") + admin;
    return bytes(lines);
}

QByteArray testReceipt(const QString& softname, const QString& admin, const QDateTime& now, const QString& text)
{
    return bytes({QStringLiteral(" "), QStringLiteral(" [打印开始]"), QStringLiteral("[ %1 ]").arg(softname),
                  QStringLiteral("管理员: ") + admin, QStringLiteral("打印时间:") + timeText(now), text,
                  QStringLiteral("    打印结束-打印成功 ")});
}

// Example: "lpt2" matches without regard to case and gives /dev/lp1, and "COM3" gives /dev/ttyS2.
// "COM10" or "/dev/usb/lp0" do not match and are returned as typed.
QString devicePath(const QString& port)
{
    // The name is trimmed before matching, so " LPT1 " counts as LPT1.
    const QString name = port.trimmed();
    if (name.isEmpty() || name == QStringLiteral("0"))
        return QStringLiteral("/dev/lp0");
    static const QRegularExpression named(QStringLiteral("^(LPT([1-3])|COM([1-9]))$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = named.match(name);
    if (!m.hasMatch())
        return name;
    if (!m.captured(2).isEmpty())
        return QStringLiteral("/dev/lp%1").arg(m.captured(2).toInt() - 1);
    return QStringLiteral("/dev/ttyS%1").arg(m.captured(3).toInt() - 1);
}

namespace {

// Compares absolute paths first, then device and inode, which catches links and other spellings of
// the same file, but only when both paths exist.
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath())
        return true;
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isOwnFile(const QString& path, const QStringList& ownFiles)
{
    // The names of the program's files are refused in any folder: another
    // copy of the program may be using them.
    static const QStringList ownNames{QStringLiteral("book.db"), QStringLiteral("book.db-wal"),
                                      QStringLiteral("book.db-shm"), QStringLiteral("book.db-journal"),
                                      QStringLiteral("de.ini")};
    if (ownNames.contains(QFileInfo(path).fileName(), Qt::CaseInsensitive))
        return true;
    // Each own file is also checked with SQLite's side-file suffixes. Empty entries are skipped,
    // so an unset path matches nothing.
    for (const QString& own : ownFiles) {
        if (own.isEmpty())
            continue;
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            if (sameFile(path, own + suffix))
                return true;
    }
    return false;
}

} // namespace

PortCheck checkPort(const QString& port, const QStringList& ownFiles)
{
    PortCheck out;
    out.path = devicePath(port);
    // The own-file check comes before anything else, so a refused path is never even examined.
    if (isOwnFile(out.path, ownFiles)) {
        out.refusal = QStringLiteral("“%1”是本程序自己的文件，不能作为小票打印机端口。").arg(out.path);
        return out;
    }
    struct stat st {};
    // A path outside /dev that does not exist passes with no refusal, and writePort then creates
    // it as a new file.
    if (::stat(QFile::encodeName(out.path).constData(), &st) != 0) {
        // A device that is not there is never made up as a file.
        if (out.path.startsWith(QStringLiteral("/dev/"))) {
            out.refusal = QStringLiteral("端口“%1”不存在。").arg(out.path);
            out.missing = true;
        }
        return out;
    }
    // Other kinds, such as character devices, pass unflagged, and an empty regular file is
    // overwritten without asking.
    if (S_ISDIR(st.st_mode))
        out.refusal = QStringLiteral("“%1”是一个文件夹，不能作为小票打印机端口。").arg(out.path);
    else if (S_ISREG(st.st_mode))
        out.replacesFile = st.st_size > 0;
    return out;
}

QString replaceQuestion(const QString& path)
{
    return QStringLiteral("“%1”是一个已有的文件，打印小票会替换它的内容。要继续吗?").arg(path);
}

QString writePort(const PortCheck& port, const QByteArray& data)
{
    if (!port.refusal.isEmpty())
        return port.refusal;
    const QByteArray path = QFile::encodeName(port.path);
    struct stat st {};
    const bool exists = ::stat(path.constData(), &st) == 0;
    // O_NONBLOCK keeps open and write from hanging on a printer that does not answer; O_NOCTTY
    // stops a serial port from becoming the controlling terminal.
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    // Only a new path or a regular file is created and truncated; a device is opened as it is.
    if (!exists || S_ISREG(st.st_mode))
        flags |= O_CREAT | O_TRUNC;
    const int fd = ::open(path.constData(), flags, 0644);
    if (fd < 0)
        return QStringLiteral("打不开端口“%1”: %2").arg(port.path, QString::fromLocal8Bit(std::strerror(errno)));
    QString error;
    qsizetype done = 0;
    while (done < data.size()) {
        // A partial write advances done, and the loop resumes from there.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A printer that is off line or out of paper takes nothing: give up after a while.
            pollfd p{fd, POLLOUT, 0};
            // Waits up to 5000 ms for the port to take more. The wait restarts after each write,
            // so a printer that takes a few bytes at a time keeps going.
            if (::poll(&p, 1, 5000) > 0)
                continue;
            error = QStringLiteral("打印机没有响应(端口“%1”)。").arg(port.path);
            break;
        }
        error = QStringLiteral("写不进端口“%1”: %2").arg(port.path, QString::fromLocal8Bit(std::strerror(errno)));
        break;
    }
    // A close error is reported only when nothing failed before it.
    if (::close(fd) != 0 && error.isEmpty())
        error = QStringLiteral("写不进端口“%1”: %2").arg(port.path, QString::fromLocal8Bit(std::strerror(errno)));
    return error;
}

} // namespace shelvar::receipt
