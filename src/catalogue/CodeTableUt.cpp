/*
 * Provides the one dialog class behind every code-table editor. It builds its boxes, grid and
 * toolbar from a CodeTableConfig and leaves the rules to a CodeTable. The dialog switches between
 * browsing, where grid moves fill the boxes from the current row, and editing, which 添加 or 修改
 * starts and 保存 or 取消 ends. editing_ and originalKey_ carry that state between the button
 * handlers. Saving and deleting report refusals and database errors in prompts, then refresh the
 * grid and reselect the affected row.
 */
#include "catalogue/CodeTableUt.h"

#include "config/LoginState.h"
#include "db/Db.h"
#include "db/Money.h"
#include "widgets/DataGrid.h"
#include "widgets/DataGridFilterPopup.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace shelvar {

using NameBox = CodeTableConfig::NameBox;

TCodeTableFm::TCodeTableFm(Db& db, const LoginState& state, const CodeTableConfig& config, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), table_(db, config)
{
    setObjectName(config.windowClass);
    setWindowTitle(title());

    ToolBar1 = namedToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton1 = namedAction(ToolBar1, "ToolButton1", QStringLiteral("添加"), this, &TCodeTableFm::ToolButton1Click);
    ToolButton2 = namedAction(ToolBar1, "ToolButton2", QStringLiteral("修改"), this, &TCodeTableFm::ToolButton2Click);
    ToolButton5 = namedAction(ToolBar1, "ToolButton5", QStringLiteral("保存"), this, &TCodeTableFm::ToolButton5Click);
    ToolButton4 = namedAction(ToolBar1, "ToolButton4", QStringLiteral("取消"), this, &TCodeTableFm::ToolButton4Click);
    ToolButton3 = namedAction(ToolBar1, "ToolButton3", QStringLiteral("删除"), this, &TCodeTableFm::ToolButton3Click);
    ToolButton6 = namedAction(ToolBar1, "ToolButton6", QStringLiteral("打印报表")); // hidden, does nothing
    ToolButton6->setVisible(false);
    ToolButton7 = namedAction(ToolBar1, "ToolButton7", QStringLiteral("退出"), this, &QDialog::close);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupForm = new QFormLayout(GroupBox1);
    auto* outsideForm = new QFormLayout;
    for (int i = 0; i < config.fields.size(); ++i) {
        const CodeField& f = config.fields[i];
        // With NameBox::AlwaysEnabled, the name box is parented to the dialog and laid out above
        // the group, so disabling the group leaves it usable.
        const bool outside = i == 0 && config.nameBox == NameBox::AlwaysEnabled;
        QWidget* owner = outside ? static_cast<QWidget*>(this) : GroupBox1;
        auto* box = new QLineEdit(owner);
        // Boxes are named DBEdit1, DBEdit2, ... in field order, and the boxes list keeps that
        // order, so its index matches config.fields and the values passed to save.
        box->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
        box->setMaxLength(255);
        // Number and money boxes only accept digits or a decimal; save still validates each value.
        if (f.kind == CodeField::Kind::Integer)
            allowDigitsOnly(box);
        if (f.kind == CodeField::Kind::Money)
            allowDecimalOnly(box);
        auto* label = new QLabel(f.caption + u':', owner);
        label->setBuddy(box);
        box->setAccessibleName(f.caption);
        (outside ? outsideForm : groupForm)->addRow(label, box);
        boxes << box;
    }
    if (!config.note.isEmpty())
        groupForm->addRow(new QLabel(config.note, GroupBox1));

    grid = new DataGrid(db, this);
    QList<GridColumn> columns;
    for (const CodeField& f : config.fields)
        columns << GridColumn{f.column, f.caption, false,
                              f.kind == CodeField::Kind::Money ? GridFormat::Money : GridFormat::Plain};
    // A separate key column, such as the publishers' id, is added to the grid so the key can be
    // read from the current row.
    if (!config.keyColumn.isEmpty())
        columns << GridColumn{config.keyColumn, config.keyColumn, true};
    grid->setColumns(columns);
    grid->setKeyField(config.key());
    grid->setQuery(table_.selectSql());
    onSignal(grid, &DataGrid::currentRowChanged, this, [this] {
        // Grid moves are ignored while editing, so they do not overwrite what the operator has
        // typed.
        if (!editing_)
            showCurrentRow();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar1);
    layout->addLayout(outsideForm);
    layout->addWidget(GroupBox1);
    layout->addWidget(grid, 1);
    resize(520, 460);

    // The dialog starts in browsing. The group is disabled except for OwnState editors, whose name
    // box is also enabled.
    setBrowsing();
    GroupBox1->setEnabled(config.nameBox == NameBox::OwnState);
    if (config.nameBox == NameBox::OwnState)
        boxes.first()->setEnabled(true);
    showCurrentRow();
}

QString TCodeTableFm::title() const
{
    return table_.config().title(state_);
}

void TCodeTableFm::showEvent(QShowEvent* event)
{
    // The title is read again on each show, so the login state's caption setting is used as it
    // stands when the window appears.
    setWindowTitle(title());
    QDialog::showEvent(event);
}

void TCodeTableFm::showCurrentRow()
{
    const QSqlRecord row = grid->currentRecord();
    const auto& fields = table_.config().fields;
    for (int i = 0; i < fields.size(); ++i) {
        // With no current row the record is empty and every box is cleared. Money values are shown
        // with Money's formatting, and null ones as empty text.
        const QVariant v = row.isEmpty() ? QVariant() : row.value(fields[i].column);
        boxes[i]->setText(fields[i].kind == CodeField::Kind::Money && !v.isNull() ? Money::fromVariant(v).toString()
                                                                                   : v.toString());
    }
}

void TCodeTableFm::setBrowsing()
{
    editing_ = false;
    ToolButton1->setEnabled(true);
    ToolButton2->setEnabled(true);
    ToolButton3->setEnabled(true);
    ToolButton6->setEnabled(true);
    // Save and cancel are available only while editing; the other buttons only while browsing.
    ToolButton5->setEnabled(false);
    ToolButton4->setEnabled(false);
}

void TCodeTableFm::setEditing(bool newRow)
{
    editing_ = true;
    ToolButton1->setEnabled(false);
    ToolButton2->setEnabled(false);
    ToolButton3->setEnabled(false);
    ToolButton6->setEnabled(false);
    ToolButton5->setEnabled(true);
    ToolButton4->setEnabled(true);
    GroupBox1->setEnabled(true);
    QLineEdit* name = boxes.first();
    const CodeTableConfig& c = table_.config();
    if (c.nameBox == NameBox::OwnState)
        name->setEnabled(true);
    if (c.nameLockedOnModify)
        name->setEnabled(newRow);
    if (name->isEnabled())
        name->setFocus();
    else if (boxes.size() > 1)
        boxes[1]->setFocus();
}

void TCodeTableFm::ToolButton1Click()
{
    // A null original key is what tells save to insert rather than update.
    originalKey_ = QVariant();
    for (QLineEdit* box : boxes)
        box->clear();
    setEditing(true);
}

void TCodeTableFm::ToolButton2Click()
{
    // 修改 with no current row does nothing, so originalKey_ is never taken from an empty grid.
    if (grid->currentRow() < 0)
        return;
    originalKey_ = grid->value(table_.config().key());
    setEditing(false);
}

void TCodeTableFm::ToolButton5Click()
{
    QStringList values;
    for (QLineEdit* box : boxes)
        values << box->text();
    try {
        // A refusal or a database error returns before setBrowsing, so the dialog stays in editing
        // with the operator's text intact.
        if (const auto refusal = table_.save(originalKey_, values)) {
            Prompt::info(this, *refusal);
            return;
        }
    } catch (const DbError& e) {
        // The operator's entry stays in the boxes, still being edited.
        Prompt::error(this, e.message());
        return;
    }
    const QString nameColumn = table_.config().fields.first().column;
    // The name to reselect is read before the grid is refreshed. For a level being modified, the
    // name box was locked, so the grid's current name is used; otherwise it is the typed name,
    // trimmed as save stored it.
    const bool renamed = !(table_.config().nameLockedOnModify && !originalKey_.isNull());
    const QVariant savedName = renamed ? QVariant(values.first().trimmed()) : grid->value(nameColumn);
    setBrowsing();
    grid->refresh();
    // After a change, rows keyed by name are found by their new name and rows keyed by id by the
    // unchanged original key. A new row has no known key yet, so it is located by its name.
    if (!originalKey_.isNull())
        grid->setCurrentByKey(table_.config().keyColumn.isEmpty() ? savedName : originalKey_);
    else
        grid->locate(nameColumn, savedName);
    showCurrentRow();
}

void TCodeTableFm::ToolButton4Click()
{
    setBrowsing();
    const CodeTableConfig& c = table_.config();
    // Cancel disables only the name box for OwnState editors and the whole group otherwise. An
    // AlwaysEnabled name box sits outside the group and stays usable.
    if (c.nameBox == NameBox::OwnState)
        boxes.first()->setEnabled(false);
    else
        GroupBox1->setEnabled(false);
    showCurrentRow();
}

void TCodeTableFm::ToolButton3Click()
{
    if (grid->currentRow() < 0)
        return;
    // The protection and last-row checks run before the question, so the operator is never asked
    // about a delete that would be refused.
    const QString name = grid->value(table_.config().fields.first().column).toString();
    if (const auto refusal = table_.refuseDelete(name)) {
        Prompt::info(this, *refusal);
        return;
    }
    // The question names the row by the table's first column, its name.
    if (!Prompt::ask(this, CodeTable::deleteQuestion(name)))
        return;
    try {
        // The row is deleted by its key column value, which for publishers is the id rather than
        // the name shown in the question.
        table_.remove(grid->value(table_.config().key()));
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    // The grid is refreshed only after a successful delete; on an error the grid and boxes are
    // left as they were.
    grid->refresh();
    showCurrentRow();
}

} // namespace shelvar
