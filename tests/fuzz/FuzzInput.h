#pragma once

#include "spreadsheet/WorkbookReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

// The readers take a path: each input is written to a file of its own
// process, then read with small limits so that a run stays fast.
inline void readWorkbookInput(const uint8_t* data, size_t size, const char* suffix)
{
    static const QString path =
        QDir::temp().filePath(QStringLiteral("shelvar-fuzz-%1.%2").arg(getpid()).arg(QLatin1String(suffix)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    shelvar::ReadLimits limits;
    limits.maxPartBytes = 16 << 20;
    limits.maxTotalBytes = 32 << 20;
    limits.maxCells = 1'000'000;
    QString error;
    auto reader = shelvar::WorkbookReader::open(path, &error, limits);
    if (!reader)
        return;
    shelvar::SheetData sheet;
    if (reader->readActiveSheet(&sheet, &error))
        for (const auto& [row, cells] : sheet.storedRows())
            for (const QVariant& cell : cells)
                (void)shelvar::cellText(cell);
}
