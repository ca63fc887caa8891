/*
 * Builds the dialog for administrators and their permissions: the list of names on the left, and
 * on the right a name box and one check box per entry of Administrators::permissions. The dialog
 * switches between browsing, where showCurrent copies the current row into the form, and adding or
 * editing, where the list and the add, edit and delete actions are disabled until save or cancel.
 * Saving gathers the boxes into an AdminAccount for Administrators::add or update, and a refusal
 * keeps the form open. Each box's object name is its permission column, and boxes are matched to
 * columns by that name.
 */
#include "admin/AdminUt.h"

#include "admin/Administrators.h"
#include "db/Db.h"
#include "widgets/DataGrid.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace shelvar {

TAdminFm::TAdminFm(Db& db, QWidget* parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("TAdminFm"));
    setWindowTitle(QStringLiteral("系统管理员权限设置"));

    ToolBar1 = namedToolBar(this);
    ToolButton1 = namedAction(ToolBar1, "ToolButton1", QStringLiteral("添加"), this, &TAdminFm::ToolButton1Click);
    ToolButton2 = namedAction(ToolBar1, "ToolButton2", QStringLiteral("修改"), this, &TAdminFm::ToolButton2Click);
    ToolButton5 = namedAction(ToolBar1, "ToolButton5", QStringLiteral("保存"), this, &TAdminFm::ToolButton5Click);
    ToolButton4 = namedAction(ToolBar1, "ToolButton4", QStringLiteral("取消"), this, &TAdminFm::ToolButton4Click);
    ToolButton3 = namedAction(ToolBar1, "ToolButton3", QStringLiteral("删除"), this, &TAdminFm::ToolButton3Click);
    ToolButton7 = namedAction(ToolBar1, "ToolButton7", QStringLiteral("退出"), this, &QDialog::close);

    DBGrid1 = new DataGrid(db, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{QStringLiteral("AdminName"), QStringLiteral("AdminName")}});
    DBGrid1->setKeyField(QStringLiteral("AdminName"));

    DBEdit1 = namedEdit("DBEdit1", this);
    auto* nameLabel = new QLabel(QStringLiteral("用户名:"), this);
    nameLabel->setBuddy(DBEdit1);
    DBEdit1->setAccessibleName(nameLabel->text());

    GroupBox2 = new QGroupBox(QStringLiteral("权限"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* boxes = new QGridLayout(GroupBox2);
    // The boxes are laid out two to a row: n 0 goes to (0,0), 1 to (0,1) and 2 to (1,0), so the 13
    // permissions fill 7 rows.
    int n = 0;
    for (const Permission& p : Administrators::permissions()) {
        auto* box = new QCheckBox(QString::fromUtf8(p.caption), GroupBox2);
        box->setObjectName(QString::fromLatin1(p.column));
        boxes->addWidget(box, n / 2, n % 2);
        permissionBoxes << box;
        ++n;
    }
    Label2 = new QLabel(QStringLiteral("新管理员默认密码 6039"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    auto* form = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(DBEdit1, 1);
    form->addLayout(nameRow);
    form->addWidget(GroupBox2);
    form->addWidget(Label2);
    form->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1, 1);
    body->addLayout(form, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar1);
    layout->addLayout(body);
    resize(640, 420);

    // Every row change calls showCurrent, which does nothing while editing, so typed values are
    // not overwritten.
    onSignal(DBGrid1, &DataGrid::currentRowChanged, this, &TAdminFm::showCurrent);
    DBGrid1->setQuery(Administrators::listSql());
    // setMode is called before showCurrent so the buttons match browsing and showCurrent does not
    // return early.
    setMode(Mode::Browsing);
    showCurrent();
}

QCheckBox* TAdminFm::permissionBox(const QString& column) const
{
    // Matching ignores case because the column names are spelled differently in different places,
    // as "qxadmin" and "qxAdmin".
    for (QCheckBox* box : permissionBoxes)
        if (box->objectName().compare(column, Qt::CaseInsensitive) == 0)
            return box;
    return nullptr;
}

QString TAdminFm::currentName() const
{
    // With no current row the result is empty, which the edit and delete actions treat as nothing
    // selected.
    return DBGrid1->currentRow() < 0 ? QString() : DBGrid1->value(QStringLiteral("AdminName")).toString();
}

void TAdminFm::setMode(Mode mode)
{
    mode_ = mode;
    const bool editing = mode != Mode::Browsing;
    ToolButton1->setEnabled(!editing);
    ToolButton2->setEnabled(!editing);
    ToolButton3->setEnabled(!editing);
    ToolButton5->setEnabled(editing);
    ToolButton4->setEnabled(editing);
    GroupBox2->setEnabled(editing);
    // The super administrator's name stays as it is.
    DBEdit1->setEnabled(mode == Mode::Adding || (mode == Mode::Editing && editedName_ != Administrators::kSuperAdmin));
    // While one administrator is edited the list stays on it.
    DBGrid1->setEnabled(!editing);
}

void TAdminFm::showCurrent()
{
    if (editing())
        return;
    // An empty or missing name loads the default account, so the name box and the check boxes are
    // reset.
    const AdminAccount account = Administrators(db_).load(currentName());
    DBEdit1->setText(account.name);
    for (QCheckBox* box : permissionBoxes)
        box->setChecked(account.right(box->objectName()));
}

void TAdminFm::ToolButton1Click()
{
    // Clearing editedName_ keeps a previous edit's name from leaking into the add; in Adding mode
    // setMode enables the name box regardless.
    editedName_.clear();
    DBEdit1->clear();
    for (QCheckBox* box : permissionBoxes)
        box->setChecked(false);
    setMode(Mode::Adding);
    DBEdit1->setFocus();
}

void TAdminFm::ToolButton2Click()
{
    if (currentName().isEmpty())
        return;
    // The form is first refilled from the stored row, so editing starts from saved values rather
    // than leftovers.
    showCurrent();
    // editedName_ must be set before setMode, which reads it to keep the super administrator's
    // name box disabled.
    editedName_ = currentName();
    setMode(Mode::Editing);
    if (DBEdit1->isEnabled())
        DBEdit1->setFocus();
}

void TAdminFm::ToolButton5Click()
{
    if (!editing())
        return;
    AdminAccount account;
    account.name = DBEdit1->text();
    for (QCheckBox* box : permissionBoxes)
        account.setRight(box->objectName(), box->isChecked());
    Administrators admins(db_);
    // In Editing mode editedName_ identifies the row, so renaming updates the original record.
    const AdminOutcome outcome =
        mode_ == Mode::Adding ? admins.add(account) : admins.update(editedName_, account);
    if (!outcome.done) {
        // Everything typed stays for the operator to correct.
        Prompt::info(this, outcome.message);
        DBEdit1->setFocus();
        return;
    }
    // Update stores the super administrator's name unchanged and other names trimmed, so the list
    // is repositioned on the name as it was actually stored.
    const QString saved = mode_ == Mode::Editing && editedName_ == Administrators::kSuperAdmin
        ? editedName_ : account.name.trimmed();
    // The mode returns to browsing before the refresh, so the list is enabled again and
    // showCurrent is not skipped.
    setMode(Mode::Browsing);
    DBGrid1->refresh();
    DBGrid1->setCurrentByKey(saved);
    showCurrent();
}

void TAdminFm::ToolButton4Click()
{
    // Cancelling discards everything typed by going back to browsing and showing the stored row
    // again.
    setMode(Mode::Browsing);
    showCurrent();
}

void TAdminFm::ToolButton3Click()
{
    const QString name = currentName();
    if (name.isEmpty() || editing())
        return;
    if (name == Administrators::kSuperAdmin) {
        Prompt::info(this, QStringLiteral("超级管理员 不能删除！"));
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("您是否要删除\" ") + name + u'"'))
        return;
    // The super administrator, the only name remove refuses, is already turned away above.
    Administrators(db_).remove(name);
    DBGrid1->refresh();
    showCurrent();
}

} // namespace shelvar
