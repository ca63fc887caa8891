#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace shelvar {

// The desktop's own programs and documents: a text editor, a calculator and
// the help files. Tests replace the two hooks so nothing is started.
class DesktopTools {
public:
    static const QStringList& textEditors();
    static const QStringList& calculators();

    // Starts the first of the programs that is installed; says which were
    // looked for when none is.
    static void startFirstOf(QWidget* parent, const QStringList& programs, const QString& what);
    // Opens "help.chm", then "帮助.doc", from the program's folder; a missing one is skipped.
    static void openHelp(const QString& folder);

    static std::function<QString(const QString&)> findProgram;   // full path or empty
    static std::function<bool(const QString&)> startProgram;      // detached
    static std::function<bool(const QString&)> openDocument;      // with its desktop application
};

} // namespace shelvar
