/*
 * Runs a workbook read in a separate program and carries the result back over that program's
 * standard output. The parent, readActiveSheetIsolated, starts the reader with the path and every
 * limit as decimal arguments, waits with a wall-clock timeout and parses what the child wrote. The
 * child, sheetReaderChildMain, caps its own address space and processor time, reads the active
 * sheet, and writes a magic number and a success flag, then either the sheet or an error text.
 * Both sides must use the same QDataStream version and the same field order in writeSheet and
 * readSheetFrom.
 */
#include "spreadsheet/SheetReaderProcess.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <new>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace shelvar {

namespace {

constexpr quint32 kMagic = 0x53484c56; // "SHLV"
constexpr const char* kProgramName = "shelvar-sheet-reader";

// Picks the reader program in this order: the SHELVAR_SHEET_READER variable when set; the program
// beside this executable when it is executable; in builds that define SHELVAR_BUILD_BIN_DIR, the
// one in that folder; otherwise the beside path anyway, so that starting it fails with a message
// naming it.
QString readerProgram()
{
    const QString fromEnvironment = qEnvironmentVariable("SHELVAR_SHEET_READER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kProgramName));
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef SHELVAR_BUILD_BIN_DIR
    // Test and benchmark programs run from the build tree, away from bin/.
    return QDir(QStringLiteral(SHELVAR_BUILD_BIN_DIR)).filePath(QString::fromLatin1(kProgramName));
#else
    return beside;
#endif
}

// The field order here is what readSheetFrom expects: name, row count, column count, number of
// stored rows, then each stored row as its number and its cell list. The two counts travel, but
// the parent rebuilds them from the cells.
void writeSheet(QDataStream& out, const SheetData& sheet)
{
    out << sheet.name << qint32(sheet.rowCount()) << qint32(sheet.columnCount)
        << quint32(sheet.storedRows().size());
    for (const auto& [row, cells] : sheet.storedRows())
        out << qint32(row) << cells;
}

// Refills sheet through setCell with the parent's own limits, so a reply holding cells beyond them
// still fails here. The counts read ahead of the rows are not used, because setCell recomputes the
// row and column counts from the cells. A stream that ends early stops the loop and yields false.
bool readSheetFrom(QDataStream& in, SheetData* sheet, const ReadLimits& limits)
{
    qint32 rowCount = 0;
    qint32 columnCount = 0;
    quint32 stored = 0;
    in >> sheet->name >> rowCount >> columnCount >> stored;
    for (quint32 i = 0; i < stored && in.status() == QDataStream::Ok; ++i) {
        qint32 row = 0;
        QVariantList cells;
        in >> row >> cells;
        for (int c = 0; c < cells.size(); ++c)
            if (!sheet->setCell(row, c, cells[c], limits))
                return false;
    }
    return in.status() == QDataStream::Ok;
}

// On Unix, sets the soft and hard address-space limits equal. The processor-time hard limit is one
// second past the soft one, so the child is signalled at the soft limit and killed at the hard.
// Elsewhere no limit is applied, and only the parent's wall-clock wait bounds the read.
void limitChild(qint64 memoryBytes, int seconds)
{
#ifdef Q_OS_UNIX
    const rlimit memory{rlim_t(memoryBytes), rlim_t(memoryBytes)};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{rlim_t(seconds), rlim_t(seconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
#else
    Q_UNUSED(memoryBytes);
    Q_UNUSED(seconds);
#endif
}

} // namespace

int sheetReaderChildMain(int argc, char** argv)
{
    if (argc != 9) {
        std::fprintf(stderr, "usage: %s PATH ROWS COLUMNS PART-BYTES TOTAL-BYTES CELLS MEMORY-BYTES SECONDS\n", argv[0]);
        return 2;
    }
    // std::atoi and std::atoll give 0 for text that is not a number, and a limit of 0 makes every
    // cell or part fail its check.
    ReadLimits limits;
    limits.maxRows = std::atoi(argv[2]);
    limits.maxColumns = std::atoi(argv[3]);
    limits.maxPartBytes = std::atoll(argv[4]);
    limits.maxTotalBytes = std::atoll(argv[5]);
    limits.maxCells = std::atoll(argv[6]);
    limitChild(std::atoll(argv[7]), std::atoi(argv[8]));
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly))
        return 3;
    QDataStream out(&stdoutFile);
    out.setVersion(QDataStream::Qt_6_0);
    QString error;
    SheetData sheet;
    bool ok = false;
    // Only allocation failure is caught. It empties the sheet so that a partly read sheet is never
    // sent; the error text goes out instead.
    try {
        const QString path = QFile::decodeName(argv[1]);
        auto reader = WorkbookReader::open(path, &error, limits);
        ok = reader && reader->readActiveSheet(&sheet, &error);
    } catch (const std::bad_alloc&) {
        sheet.clear();
        error = QStringLiteral("读取该工作簿需要的内存超过上限,拒绝读取(文件可能已损坏)。");
    }
    // The magic and the flag come first, so the parent can tell a finished reply from output that
    // is missing or cut short.
    out << kMagic << ok;
    if (ok)
        writeSheet(out, sheet);
    else
        out << error;
    stdoutFile.flush();
    // Returns 0 even when the read failed, because the failure travels in the stream; the parent
    // treats any other exit code as an abnormal end.
    return 0;
}

bool readActiveSheetIsolated(const QString& path, SheetData* sheet, QString* error, const IsolationLimits& limits)
{
    // The sheet is cleared on entry and by every failure path, so on false it never holds part of
    // a read.
    sheet->clear();
    auto fail = [&](const QString& why) {
        sheet->clear();
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("无法打开文件 %1: 文件不存在。").arg(path));

    const ReadLimits& r = limits.read;
    // Separate channels keep the child's diagnostics out of the parsed reply. Standard input is
    // the null device, and the write channel is closed, so the child never waits for input.
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    const QString program = readerProgram();
    child.start(program, {QDir::toNativeSeparators(path), QString::number(r.maxRows), QString::number(r.maxColumns),
                          QString::number(r.maxPartBytes), QString::number(r.maxTotalBytes),
                          QString::number(r.maxCells), QString::number(limits.memoryBytes),
                          QString::number(limits.seconds)});
    if (!child.waitForStarted())
        return fail(QStringLiteral("无法启动读取工作簿的程序 %1: %2").arg(program, child.errorString()));
    child.closeWriteChannel();
    // waitSeconds is wall time and by default exceeds the child's processor limit, so the CPU
    // limit normally ends a runaway read first. On timeout the child is killed and reaped before
    // returning.
    if (!child.waitForFinished(limits.waitSeconds * 1000)) {
        child.kill();
        child.waitForFinished();
        return fail(QStringLiteral("读取该工作簿超过 %1 秒,已中止(文件可能已损坏)。").arg(limits.waitSeconds));
    }
    // A crash, or an end by signal such as after crossing the address-space or processor limit,
    // lands here.
    if (child.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("读取该工作簿时读取程序异常终止,文件可能已损坏或超出内存上限,没有读入任何数据。"));

    const QByteArray bytes = child.readAllStandardOutput();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    bool ok = false;
    in >> magic >> ok;
    // A wrong magic, a reply too short to hold it, or a nonzero exit code all count as abnormal
    // ends.
    if (in.status() != QDataStream::Ok || magic != kMagic || child.exitCode() != 0)
        return fail(QStringLiteral("读取该工作簿时读取程序异常终止(退出码 %1),没有读入任何数据。").arg(child.exitCode()));
    if (!ok) {
        QString why;
        in >> why;
        return fail(why.isEmpty() ? QStringLiteral("无法读取该工作簿。") : why);
    }
    // The child's cells are checked again against the parent's read limits while they are stored.
    if (!readSheetFrom(in, sheet, r))
        return fail(QStringLiteral("读取程序送回的数据不完整,没有读入任何数据。"));
    return true;
}

} // namespace shelvar
