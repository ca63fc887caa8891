/*
 * Locates and launches the desktop's helper programs and help documents through three replaceable
 * hooks. findProgram turns a name into a full path, startProgram launches that path detached, and
 * openDocument hands a file to its desktop application. startFirstOf walks a candidate list in
 * order and stops at the first name that findProgram resolves. openHelp tries each help file in a
 * fixed order.
 */
#include "ui/main/DesktopTools.h"

#include "widgets/Prompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shelvar {

std::function<QString(const QString&)> DesktopTools::findProgram = [](const QString& name) {
    return QStandardPaths::findExecutable(name);
};
std::function<bool(const QString&)> DesktopTools::startProgram = [](const QString& path) {
    return QProcess::startDetached(path, {});
};
std::function<bool(const QString&)> DesktopTools::openDocument = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

const QStringList& DesktopTools::textEditors()
{
    static const QStringList list{"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma",
                                  "xed", "featherpad", "leafpad", "notepad.exe"};
    return list;
}

const QStringList& DesktopTools::calculators()
{
    static const QStringList list{"gnome-calculator", "kcalc", "galculator", "mate-calc",
                                  "qalculate-gtk", "xcalc", "calc.exe"};
    return list;
}

// Tries names in list order. A name that resolves ends the search even when starting it fails, so
// a later candidate is never tried after a failed start.
void DesktopTools::startFirstOf(QWidget* parent, const QStringList& programs, const QString& what)
{
    for (const QString& name : programs) {
        const QString path = findProgram(name);
        if (path.isEmpty())
            continue;
        if (!startProgram(path))
            Prompt::error(parent, QStringLiteral("%1 %2 没能启动。").arg(what, path));
        return;
    }
    // Reached only when no name resolved, which includes an empty list; the message lists every
    // name that was looked for.
    Prompt::info(parent, QStringLiteral("没有找到%1程序。请安装其中之一: %2").arg(what, programs.join(QStringLiteral(", "))));
}

void DesktopTools::openHelp(const QString& folder)
{
    for (const QString& name : {QStringLiteral("help.chm"), QStringLiteral("帮助.doc")}) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            openDocument(path);
    }
}

} // namespace shelvar
