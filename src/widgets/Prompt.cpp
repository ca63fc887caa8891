/*
 * Shows message boxes, yes/no questions, line input, file and folder pickers, and print setup.
 * Each call goes first to a process-wide responder when one is installed, and to Qt dialogs
 * otherwise. setResponder returns the previous responder so that a caller can restore it. File
 * dialogs are Qt's non-native dialog with name-only icons and a proxy that hides files this
 * process holds, and a held file that is chosen anyway is refused with a warning.
 */
#include "widgets/Prompt.h"

#include "db/HeldFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QSortFilterProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace shelvar {

namespace {

// Used by every function here. Null means real dialogs are shown.
Prompt::Responder* g_responder = nullptr;

QString titleOr(const QString& title)
{
    // An empty title falls back to the application's display name.
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

void show(QWidget* parent, Prompt::Kind kind, const QString& text, const QString& title)
{
    if (g_responder) {
        g_responder->message(kind, text, title);
        return;
    }
    switch (kind) {
    case Prompt::Kind::Information:
        QMessageBox::information(parent, titleOr(title), text);
        break;
    case Prompt::Kind::Warning:
        QMessageBox::warning(parent, titleOr(title), text);
        break;
    case Prompt::Kind::Error:
        QMessageBox::critical(parent, titleOr(title), text);
        break;
    }
}

std::optional<QString> askLine(QWidget* parent, const QString& title, const QString& label,
                               const QString& initial, bool password)
{
    // The responder receives the password flag, and returning nothing means cancel.
    if (g_responder)
        return g_responder->text(title, label, initial, password);
    bool ok = false;
    const QString value = QInputDialog::getText(parent, titleOr(title), label,
                                                password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    // Cancel gives nullopt, so an accepted empty text stays distinct from cancel.
    if (!ok)
        return std::nullopt;
    return value;
}

// Icons and type names from the file's name alone. Qt's own provider asks
// the MIME database, which opens files whose name does not settle their type
// to read their first bytes; opening and closing book.db or book.db-shm that
// way drops every SQLite lock this process holds on them.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return generic_.icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        return generic_.icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        // MatchExtension types the file from its name alone, so report.pdf is typed by its .pdf
        // suffix without the file being opened.
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QFileIconProvider generic_;
    QMimeDatabase mimes_;
};

// Leaves out the files this process holds open (the database and its -wal and
// -shm files), so that they can be neither chosen nor overwritten.
class HideHeldFiles : public QSortFilterProxyModel {
public:
    // The set of held files is taken once, when the dialog opens, so files opened later are not
    // hidden.
    explicit HideHeldFiles(QObject* parent) : QSortFilterProxyModel(parent), held_(heldfiles::heldByProcess()) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // With any other source model, or nothing held, every row shows.
        if (!files || held_.isEmpty())
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // Folders always show so the user can browse, and files are compared through
        // heldfiles::idOf of their path.
        return files->isDir(index) || !held_.contains(heldfiles::idOf(files->filePath(index)));
    }

private:
    QSet<heldfiles::FileId> held_;
};

// Every file and folder dialog of the program: Qt's own dialog (a platform
// dialog may read the folder's files in this process), with the icon provider
// and the filter above.
std::optional<QString> runFileDialog(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter, QFileDialog::FileMode mode,
                                     QFileDialog::AcceptMode accept)
{
    // icons is declared before dialog, so it is destroyed after it, and the pointer given to
    // setIconProvider stays valid for the whole run.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setObjectName(QStringLiteral("PromptFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    // The proxy is parented to the dialog, which deletes it.
    dialog.setProxyModel(new HideHeldFiles(&dialog));
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        if (info.isDir()) {
            dialog.setDirectory(start);
        } else {
            // A bare name such as report.pdf keeps the dialog's current folder and only fills in
            // the name. A name with a folder, such as out/report.pdf, also opens that folder.
            if (start.contains(u'/'))
                dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    // A name typed into a save dialog can still point at a held file that the proxy hides, so it
    // is checked again here. Folders are not checked.
    if (mode != QFileDialog::Directory && heldfiles::isHeld(chosen)) {
        show(parent, Prompt::Kind::Warning,
             QStringLiteral("不能选择这个文件:本程序正在使用它(数据库文件)。\n%1").arg(QDir::toNativeSeparators(chosen)),
             title);
        return std::nullopt;
    }
    return chosen;
}

} // namespace

void Prompt::info(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, Kind::Information, text, title);
}

void Prompt::warn(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, Kind::Warning, text, title);
}

void Prompt::error(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, Kind::Error, text, title);
}

bool Prompt::ask(QWidget* parent, const QString& text, const QString& title)
{
    if (g_responder)
        return g_responder->question(text, title);
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(parent, titleOr(title), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

std::optional<QString> Prompt::askText(QWidget* parent, const QString& title, const QString& label,
                                       const QString& initial)
{
    return askLine(parent, title, label, initial, false);
}

std::optional<QString> Prompt::askPassword(QWidget* parent, const QString& title, const QString& label,
                                           const QString& initial)
{
    return askLine(parent, title, label, initial, true);
}

std::optional<QString> Prompt::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (g_responder)
        return g_responder->openFile(title, filter);
    return runFileDialog(parent, title, {}, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

std::optional<QString> Prompt::saveFile(QWidget* parent, const QString& title, const QString& suggested,
                                        const QString& filter)
{
    if (g_responder)
        return g_responder->saveFile(title, suggested, filter);
    return runFileDialog(parent, title, suggested, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

std::optional<QString> Prompt::folder(QWidget* parent, const QString& title)
{
    if (g_responder)
        return g_responder->folder(title);
    return runFileDialog(parent, title, {}, {}, QFileDialog::Directory, QFileDialog::AcceptOpen);
}

bool Prompt::printSetup(QWidget* parent, QPrinter& printer)
{
    if (g_responder)
        return g_responder->printSetup(printer);
    QPrintDialog dialog(&printer, parent);
    // Printing to a file would open Qt's plain file dialog, which reads the
    // contents of the files it lists; PDF export goes through saveFile().
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // Returns true only when the dialog is accepted, with the choices written into printer.
    return dialog.exec() == QDialog::Accepted;
}

Prompt::Responder* Prompt::setResponder(Responder* responder)
{
    // The previous responder is returned so that a caller can put it back.
    Prompt::Responder* previous = g_responder;
    g_responder = responder;
    return previous;
}

} // namespace shelvar
