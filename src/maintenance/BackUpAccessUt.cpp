#include "maintenance/BackUpAccessUt.h"

#include "db/Clock.h"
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
    if (db.kind() == DbEngine::Postgres)
        return QStringLiteral("还原数据: 在服务器上新建一个空数据库, 用 PostgreSQL 的 psql 导入备份文件 "
                              "(psql -h 服务器 -U 用户名 -d 新数据库 -f 备份文件), "
                              "再在\"数据库设置\"里改用这个数据库.");
    const QString name = QFileInfo(db.location().path).fileName();
    // A -wal file left beside the old database would be replayed into the restored one.
    return QStringLiteral("还原数据: 先关闭所有使用数据库的图书管理软件, 删除数据库旁的 %1-wal 和 %1-shm 文件(如果有), "
                          "再把备份好的数据文件拷贝到数据库所在的目录下, 改名为 %1 覆盖原文件就可以了.")
        .arg(name);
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
    for (const QFileInfo& drive : QDir::drives())
        DriveComboBox1->addItem(QDir::toNativeSeparators(drive.absolutePath()), drive.absolutePath());
    DirectoryListBox1 = namedEdit("DirectoryListBox1", this);
    DirectoryListBox1->setReadOnly(true);
    DirectoryListBox1->setAccessibleName(Label1->text());
    ChooseFolder = namedButton("ChooseFolder", QStringLiteral("选择文件夹..."), this, &TBackUpAccessFm::ChooseFolderClick);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setAccessibleName(QStringLiteral("备份文件"));

    Button1 = namedButton("Button1", QStringLiteral("备份"), this, &TBackUpAccessFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("返回"), this, &TBackUpAccessFm::Button2Click);

    auto* grid = new QGridLayout;
    grid->addWidget(DriveComboBox1, 0, 0);
    grid->addWidget(DirectoryListBox1, 1, 0);
    grid->addWidget(ChooseFolder, 1, 1);
    grid->addWidget(FileListBox1, 2, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(grid);
    layout->addWidget(Label2);
    layout->addLayout(buttonRow({Button1, Button2}));
    resize(480, 420);

    onSignal(DriveComboBox1, &QComboBox::activated, this, &TBackUpAccessFm::DriveComboBox1Change);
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
    const Backup::Result result = backup_.run(folder(), clock_.now());
    refreshFiles();
    setWindowTitle(QStringLiteral("备份数据 ") + QDir::toNativeSeparators(result.path));
    if (result.ok)
        Prompt::info(this, QStringLiteral("备份成功!"));
    else
        Prompt::error(this, QStringLiteral("备份失败!\n%1").arg(result.problem));
}

void TBackUpAccessFm::Button2Click()
{
    close();
}

} // namespace shelvar
