#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace shelvar::test {

// The text of a PDF file as pdftotext reads it (installed with poppler-utils),
// with the page layout kept when asked; empty when the tool fails.
inline QString pdfText(const QString& pdf, bool layout = false)
{
    QProcess tool;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    tool.start(QStringLiteral("pdftotext"), args);
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace shelvar::test
