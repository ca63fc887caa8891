/*
 * Builds the backup window. The operator picks a folder with the drive box or a folder dialog, and
 * the list shows the backup files for the database's engine in that folder. 备份 writes a new backup
 * there through Backup; 恢复 replaces the live database, after a confirmation, by a listed file or
 * one picked in a file dialog, using Restore. Every folder change goes through setFolder, which
 * cleans the path and reloads the list. Both commands reload the list afterwards, so a new backup
 * or a kept copy in that folder shows up. The hint text depends on whether the database is SQLite
 * or a server.
 */
#include "maintenance/BackUpAccessUt.h"

#include "db/Clock.h"
#include "maintenance/Restore.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

namespace {

QString restoreHint(const Db& db)
{
    // For SQLite the replaced database is kept beside the database file; for a server it is kept
    // in the backup file's folder.
    const QString where = db.kind() == DbEngine::Sqlite ? QStringLiteral("数据库旁") : QStringLiteral("备份文件所在的文件夹里");
    return QStringLiteral("还原数据: 在列表中选中一个备份文件(不选就另外选择文件), 按\"恢复\". "
                          "恢复前, 当前的数据库会先保存在%1.")
        .arg(where);
}

} // namespace

TBackUpAccessFm::TBackUpAccessFm(Db& db, const Clock& clock, QWidget* parent)
    : QDialog(parent), db_(db), clock_(clock), backup_(db)
{
    setObjectName(QStringLiteral("TBackUpAccessFm"));
    setWindowTitle(QStringLiteral("备份数据"));

    Label1 = new QLabel(QStringLiteral("请选择好要备份的位置"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(restoreHint(db), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setAccessibleName(QStringLiteral("驱动器"));
    // Each item stores the drive's Qt path as its data while showing native separators;
    // DriveComboBox1Change reads that data back.
    for (const QFileInfo& drive : QDir::drives())
        DriveComboBox1->addItem(QDir::toNativeSeparators(drive.absolutePath()), drive.absolutePath());
    DirectoryListBox1 = namedEdit("DirectoryListBox1", this);
    // Read-only, so the folder changes only through setFolder, and the file list always matches
    // the path shown.
    DirectoryListBox1->setReadOnly(true);
    DirectoryListBox1->setAccessibleName(Label1->text());
    ChooseFolder = namedButton("ChooseFolder", QStringLiteral("选择文件夹..."), this, &TBackUpAccessFm::ChooseFolderClick);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setAccessibleName(QStringLiteral("备份文件"));

    Button1 = namedButton("Button1", QStringLiteral("备份"), this, &TBackUpAccessFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("返回"), this, &TBackUpAccessFm::Button2Click);
    RestoreButton = namedButton("RestoreButton", QStringLiteral("恢复"), this, &TBackUpAccessFm::RestoreButtonClick);

    auto* grid = new QGridLayout;
    grid->addWidget(DriveComboBox1, 0, 0);
    grid->addWidget(DirectoryListBox1, 1, 0);
    grid->addWidget(ChooseFolder, 1, 1);
    grid->addWidget(FileListBox1, 2, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(grid);
    layout->addWidget(Label2);
    layout->addLayout(buttonRow({Button1, RestoreButton, Button2}));
    resize(480, 420);

    // activated fires only for the operator's own choice, not for index changes made in code.
    onSignal(DriveComboBox1, &QComboBox::activated, this, &TBackUpAccessFm::DriveComboBox1Change);
    // An SQLite library starts in its own file's folder; a server database starts in the process's
    // current directory.
    const QString start = db.kind() == DbEngine::Sqlite ? QFileInfo(db.location().path).absolutePath() : QDir::currentPath();
    setFolder(start);
}

QString TBackUpAccessFm::folder() const
{
    return DirectoryListBox1->text();
}

void TBackUpAccessFm::setFolder(const QString& folder)
{
    DirectoryListBox1->setText(QDir::cleanPath(folder));
    refreshFiles();
}

void TBackUpAccessFm::refreshFiles()
{
    FileListBox1->clear();
    FileListBox1->addItems(Backup::filesIn(folder(), db_.kind()));
}

void TBackUpAccessFm::DriveComboBox1Change()
{
    setFolder(DriveComboBox1->currentData().toString());
}

void TBackUpAccessFm::ChooseFolderClick()
{
    if (const auto chosen = Prompt::folder(this, Label1->text()))
        setFolder(*chosen);
}

void TBackUpAccessFm::Button1Click()
{
    const Backup::Result result = [&] {
        // The lambda limits the wait cursor to the backup itself, so it is gone before the result
        // message appears.
        WaitCursor wait; // the copy and its check take a while on a large library
        return backup_.run(folder(), clock_.now());
    }();
    refreshFiles();
    // The title shows the target path even when the backup failed, since the result carries it
    // either way.
    setWindowTitle(QStringLiteral("备份数据 ") + QDir::toNativeSeparators(result.path));
    if (result.ok)
        Prompt::info(this, QStringLiteral("备份成功!"));
    else
        Prompt::error(this, QStringLiteral("备份失败!\n%1").arg(result.problem));
}

void TBackUpAccessFm::RestoreButtonClick()
{
    QString file;
    // A selected list item takes precedence; the file dialog opens only when nothing is selected,
    // and cancelling it ends the command.
    if (const QListWidgetItem* chosen = FileListBox1->currentItem()) {
        file = QDir(folder()).filePath(chosen->text());
    } else {
        const QString filter = db_.kind() == DbEngine::Sqlite ? QStringLiteral("数据库备份 (*.db)")
                                                              : QStringLiteral("数据库备份 (*.dump)");
        const auto picked = Prompt::openFile(this, QStringLiteral("选择要恢复的备份文件"), filter);
        if (!picked)
            return;
        file = *picked;
    }
    Restore restore(db_);
    const QDateTime now = clock_.now();
    // Computing the kept path before asking lets the question name the exact file the current
    // database will be saved as.
    const QString kept = restore.keptPath(file, now);
    if (!Prompt::ask(this, QStringLiteral("用备份\n%1\n替换当前的数据库吗?\n\n当前的数据库先保存为\n%2\n"
                                          "其他工作站随后看到的也是恢复后的数据.")
                               .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(kept))))
        return;
    const Restore::Result result = [&] {
        WaitCursor wait;
        return restore.run(file, now);
    }();
    // Reloading shows a kept copy written into the listed folder.
    refreshFiles();
    if (result.ok)
        // Settings and operators read at login stay as they were until the next one.
        Prompt::info(this, QStringLiteral("恢复成功!\n原来的数据库已保存为 %1\n请在各工作站重新登录, 以使用恢复后的系统设置.")
                               .arg(QDir::toNativeSeparators(result.kept)));
    else
        Prompt::error(this, QStringLiteral("恢复失败!\n%1").arg(result.problem));
}

void TBackUpAccessFm::Button2Click()
{
    close();
}

} // namespace shelvar
