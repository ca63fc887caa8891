/*
 * A two-tab dialog over BatchData. The constructor fills every pick list from the code tables
 * once. The first tab checks three picks, shows the composed location statement and then runs the
 * move. The second tab turns the ticked conditions into the reader deletion statement and shows it
 * without running it. Button2 only closes the dialog.
 */
#include "maintenance/BatchDataUt.h"

#include "config/LoginState.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// A pick-only list with nothing chosen at first.
QComboBox* pickList(const char* name, const QStringList& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    // With index -1, currentText stays empty until the operator picks, which is how Button1Click
    // and Button3Click notice a missing choice.
    box->setCurrentIndex(-1);
    return box;
}

void addRow(QFormLayout* form, const QString& caption, QWidget* box)
{
    auto* label = new QLabel(caption, box->parentWidget());
    // Ties the label to the list for keyboard focus, and gives the list its caption as an
    // accessible name.
    label->setBuddy(box);
    box->setAccessibleName(caption);
    form->addRow(label, box);
}

} // namespace

TBatchDataFm::TBatchDataFm(Db& db, const LoginState& state, QWidget* parent)
    : QDialog(parent), rules_(db, state.DbKind)
{
    setObjectName(QStringLiteral("TBatchDataFm"));
    setWindowTitle(QStringLiteral("批处理"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* places = new QWidget(PageControl1);
    places->setObjectName(QStringLiteral("TabSheet1"));
    const QStringList locations = rules_.codes(QStringLiteral("存放位置"));
    ComboBox1 = pickList("ComboBox1", BatchData::tables(), places);
    ComboBox2 = pickList("ComboBox2", locations, places);
    ComboBox3 = pickList("ComboBox3", locations, places);
    Button1 = namedButton("Button1", QStringLiteral("执行"), places);
    auto* placeForm = new QFormLayout(places);
    addRow(placeForm, QStringLiteral("库"), ComboBox1);
    addRow(placeForm, QStringLiteral("修改前的"), ComboBox2);
    addRow(placeForm, QStringLiteral("修改后的"), ComboBox3);
    placeForm->addRow(QString(), Button1);
    PageControl1->addTab(places, QStringLiteral("批量修改存放位置"));

    auto* readers = new QWidget(PageControl1);
    readers->setObjectName(QStringLiteral("TabSheet2"));
    auto* readerForm = new QFormLayout(readers);
    // Each entry holds the check box's name, the list's name, the code table the list is filled
    // from, and the members that receive the two widgets.
    const std::tuple<const char*, const char*, QString, QCheckBox**, QComboBox**> conditions[] = {
        {"CheckBox1", "ComboBox4", QStringLiteral("院系"), &CheckBox1, &ComboBox4},
        {"CheckBox2", "ComboBox5", QStringLiteral("班级"), &CheckBox2, &ComboBox5},
        {"CheckBox3", "ComboBox6", QStringLiteral("单位名称"), &CheckBox3, &ComboBox6},
    };
    for (const auto& [boxName, listName, table, check, list] : conditions) {
        // The unit codes come from the 单位名称 table, but the deletion's column is 单位部门, so the
        // caption follows the column.
        const QString caption = table == QLatin1String("单位名称") ? QStringLiteral("单位部门") : table;
        *check = new QCheckBox(caption, readers);
        (*check)->setObjectName(QString::fromLatin1(boxName));
        *list = pickList(listName, rules_.codes(table), readers);
        (*list)->setAccessibleName(caption);
        (*list)->setEnabled(false);
        QComboBox* enabled = *list;
        // A list stays disabled until its box is ticked, and it is disabled again when the box is
        // unticked.
        connect(*check, &QCheckBox::toggled, enabled, &QWidget::setEnabled);
        readerForm->addRow(*check, *list);
    }
    Button3 = namedButton("Button3", QStringLiteral("执行"), readers);
    readerForm->addRow(QString(), Button3);
    PageControl1->addTab(readers, QStringLiteral("批量删除读者"));

    Button2 = namedButton("Button2", QStringLiteral("确定"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttonRow({Button2}));

    onSignal(Button1, &QPushButton::clicked, this, &TBatchDataFm::Button1Click);
    onSignal(Button3, &QPushButton::clicked, this, &TBatchDataFm::Button3Click);
    onSignal(Button2, &QPushButton::clicked, this, &TBatchDataFm::Button2Click);
}

void TBatchDataFm::Button1Click()
{
    const QString table = ComboBox1->currentText().trimmed();
    const QString from = ComboBox2->currentText().trimmed();
    const QString to = ComboBox3->currentText().trimmed();
    // An unpicked or blank list trims to empty, so nothing runs and the operator is asked to
    // choose.
    if (table.isEmpty() || from.isEmpty() || to.isEmpty()) {
        Prompt::info(this, QStringLiteral("请选择好再执行!"));
        return;
    }
    // The statement is shown before the move runs; the count that moveLocation returns is not
    // shown.
    Prompt::info(this, rules_.locationStatement(table, from, to));
    rules_.moveLocation(table, from, to);
    Prompt::info(this, QStringLiteral("完成!"));
}

void TBatchDataFm::Button3Click()
{
    // An unticked box drops its condition as nullopt; a ticked one keeps its trimmed text, which
    // may be empty.
    auto chosen = [](QCheckBox* box, QComboBox* list) -> std::optional<QString> {
        if (!box->isChecked())
            return std::nullopt;
        return list->currentText().trimmed();
    };
    const auto faculty = chosen(CheckBox1, ComboBox4);
    const auto grade = chosen(CheckBox2, ComboBox5);
    const auto unit = chosen(CheckBox3, ComboBox6);
    // A ticked condition with nothing picked ends the click silently, with no statement and no
    // message.
    for (const auto& c : {faculty, grade, unit})
        if (c && c->isEmpty())
            return;
    Prompt::info(this, rules_.readerDeletionStatement(faculty, grade, unit));
    // The rules leave open whether this tab deletes anything: it deletes nothing and says so.
    Prompt::info(this, QStringLiteral("没有删除任何读者: 这里只显示删除语句, 不执行."));
}

void TBatchDataFm::Button2Click()
{
    close();
}

} // namespace shelvar
