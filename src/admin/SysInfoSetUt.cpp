/*
 * The settings window. Text boxes, check boxes built from LibrarySettings::flags(), two radio
 * groups for the focus choices and two memo tabs edit the row that LibrarySettings loads and
 * saves. FormShow fills the controls from the database and the two workstation boxes from the
 * login state. Button1Click gathers everything back into a LibrarySettingsRow and passes it, with
 * the de.ini at the login's settings path, to LibrarySettings::save. Each flag box carries its
 * column name as a property, which is how both directions find its value.
 */
#include "admin/SysInfoSetUt.h"

#include "admin/LibrarySettings.h"
#include "config/IniFile.h"
#include "config/LoginState.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// Amounts as the money columns hold them: four places at most.
const QRegularExpression kMoneyText(QStringLiteral("\\d{0,14}(\\.\\d{0,4})?"));
// Allows up to nine whole digits and six decimals for the deposit multiple. Neither pattern allows
// a sign, so negative values can't be typed.
const QRegularExpression kNumberText(QStringLiteral("\\d{0,9}(\\.\\d{0,6})?"));

QRadioButton* namedRadio(const char* name, const char* caption, QWidget* parent)
{
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// A box left blank, or holding only spaces, gives an absent amount. save refuses that for 开户费 and
// stores NULL for the overdue fine.
std::optional<Money> moneyIn(const QLineEdit* box)
{
    return box->text().trimmed().isEmpty() ? std::nullopt : Money::parse(box->text().trimmed());
}

} // namespace

TSysInfoSetFm::TSysInfoSetFm(Db& db, const LoginState& state, QWidget* parent)
    : QDialog(parent), db_(db), state_(state)
{
    setObjectName(QStringLiteral("TSysInfoSetFm"));
    setWindowTitle(QStringLiteral("系统设置"));

    auto* fields = new QFormLayout;
    auto field = [&](const char* name, const char* caption) {
        QLineEdit* box = namedEdit(name, this);
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        fields->addRow(label, box);
        return box;
    };
    DBEdit1 = field("DBEdit1", "图书馆名");
    DBEdit2 = field("DBEdit2", "地址");
    DBEdit4 = field("DBEdit4", "电话");
    DBEdit5 = field("DBEdit5", "负责人");
    DBEdit6 = field("DBEdit6", "超期日罚金");
    DBEdit7 = field("DBEdit7", "押金倍数");
    DBEdit8 = field("DBEdit8", "开户费");
    DBEdit3 = field("DBEdit3", "a1Name:");
    DBEdit9 = field("DBEdit9", "a2Name:");
    DBEdit10 = field("DBEdit10", "a3Name:");
    // What does not convert never gets into the box.
    for (QLineEdit* money : {DBEdit6, DBEdit8})
        money->setValidator(new QRegularExpressionValidator(kMoneyText, money));
    DBEdit7->setValidator(new QRegularExpressionValidator(kNumberText, DBEdit7));

    auto* options = new QGridLayout;
    // Box n goes to row n/2, column n%2, two per row. With eleven flags the last sits at row 5,
    // column 0, so CheckBox1 and CheckBox2 go in row 11/2+1 = 6.
    int n = 0;
    for (const SettingFlag& f : LibrarySettings::flags()) {
        auto* box = new QCheckBox(QString::fromUtf8(f.caption), this);
        box->setObjectName(QString::fromLatin1(f.control));
        // FormShow, Button1Click and flagBox find a box by this property, not by its position.
        box->setProperty("column", QString::fromUtf8(f.column));
        options->addWidget(box, n / 2, n % 2);
        flagBoxes << box;
        ++n;
    }
    // The deposit flag is hidden but still loaded and saved, so its stored value is kept.
    flagBox(QStringLiteral("启用押金功能"))->setVisible(false);
    // These two boxes are not database columns: save writes them as BcCc and RemindYN in de.ini.
    CheckBox1 = new QCheckBox(QStringLiteral("图书录入时-条码重复提示"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("自动提醒逾期记录"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    options->addWidget(CheckBox1, n / 2 + 1, 0);
    options->addWidget(CheckBox2, n / 2 + 1, 1);

    // Each group box holds its own radio buttons, so the choice is exclusive within a group. A
    // stored None leaves the whole group unchecked.
    auto* returnGroup = new QGroupBox(QStringLiteral("归还焦点"), this);
    returnGroup->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton1 = namedRadio("RadioButton1", "条形码", returnGroup);
    RadioButton2 = namedRadio("RadioButton2", "图书编号", returnGroup);
    RadioButton3 = namedRadio("RadioButton3", "读者编号", returnGroup);
    auto* returnRow = new QHBoxLayout(returnGroup);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        returnRow->addWidget(r);
    auto* lendGroup = new QGroupBox(QStringLiteral("借阅焦点"), this);
    lendGroup->setObjectName(QStringLiteral("GroupBox2"));
    RadioButton4 = namedRadio("RadioButton4", "编号", lendGroup);
    RadioButton5 = namedRadio("RadioButton5", "条形码", lendGroup);
    auto* lendRow = new QHBoxLayout(lendGroup);
    lendRow->addWidget(RadioButton4);
    lendRow->addWidget(RadioButton5);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo2 = new QPlainTextEdit(this);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    PageControl1->addTab(DBMemo1, QStringLiteral("借阅证背面文字"));
    PageControl1->addTab(DBMemo2, QStringLiteral("网站公告"));

    Button1 = namedButton("Button1", QStringLiteral("保存"), this, &TSysInfoSetFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this, &TSysInfoSetFm::Button2Click);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(options);
    right->addWidget(returnGroup);
    right->addWidget(lendGroup);
    right->addStretch();
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttonRow({Button1, Button2}));
    resize(760, 560);
    FormShow();
}

// Returns nullptr when no box has that column.
QCheckBox* TSysInfoSetFm::flagBox(const QString& column) const
{
    for (QCheckBox* box : flagBoxes)
        if (box->property("column").toString() == column)
            return box;
    return nullptr;
}

void TSysInfoSetFm::FormShow()
{
    const LibrarySettingsRow row = LibrarySettings(db_).load();
    DBEdit1->setText(row.图书馆名);
    DBEdit2->setText(row.地址);
    DBEdit4->setText(row.电话);
    DBEdit5->setText(row.负责人);
    // An absent amount shows as an empty box, not 0, so saving without a change keeps it absent.
    DBEdit6->setText(row.超期每日罚金 ? row.超期每日罚金->toString() : QString());
    DBEdit7->setText(row.押金倍数 ? QString::number(*row.押金倍数) : QString());
    DBEdit8->setText(row.开户费 ? row.开户费->toString() : QString());
    DBEdit3->setText(row.a1);
    DBEdit9->setText(row.a2);
    DBEdit10->setText(row.a3);
    for (QCheckBox* box : flagBoxes)
        box->setChecked(row.flags.value(box->property("column").toString()));
    DBMemo1->setPlainText(row.借阅证背面文字);
    DBMemo2->setPlainText(row.WebNotice);
    RadioButton1->setChecked(row.returnFocus == ReturnFocus::Barcode);
    RadioButton2->setChecked(row.returnFocus == ReturnFocus::ItemNo);
    RadioButton3->setChecked(row.returnFocus == ReturnFocus::ReaderNo);
    RadioButton4->setChecked(row.lendFocus == LendFocus::ItemNo);
    RadioButton5->setChecked(row.lendFocus == LendFocus::Barcode);
    // These two come from the login state, not from the database row.
    CheckBox1->setChecked(state_.BcCc == QLatin1String("1"));
    CheckBox2->setChecked(state_.RemindYN == QLatin1String("1"));
}

void TSysInfoSetFm::Button1Click()
{
    // The row is built fresh from the controls, so every column is rewritten with what the window
    // shows.
    LibrarySettingsRow row;
    row.图书馆名 = DBEdit1->text();
    row.地址 = DBEdit2->text();
    row.电话 = DBEdit4->text();
    row.负责人 = DBEdit5->text();
    row.超期每日罚金 = moneyIn(DBEdit6);
    // A blank multiple stays absent and is stored as NULL.
    if (!DBEdit7->text().trimmed().isEmpty())
        row.押金倍数 = DBEdit7->text().trimmed().toDouble();
    row.开户费 = moneyIn(DBEdit8);
    for (QCheckBox* box : flagBoxes)
        row.flags.insert(box->property("column").toString(), box->isChecked());
    row.借阅证背面文字 = DBMemo1->toPlainText();
    row.WebNotice = DBMemo2->toPlainText();
    row.a1 = DBEdit3->text();
    row.a2 = DBEdit9->text();
    row.a3 = DBEdit10->text();
    // The first checked button decides. With none checked the focus is None, and save stores every
    // focus column false.
    row.returnFocus = RadioButton1->isChecked()   ? ReturnFocus::Barcode
                      : RadioButton2->isChecked() ? ReturnFocus::ItemNo
                      : RadioButton3->isChecked() ? ReturnFocus::ReaderNo
                                                  : ReturnFocus::None;
    row.lendFocus = RadioButton4->isChecked()   ? LendFocus::ItemNo
                    : RadioButton5->isChecked() ? LendFocus::Barcode
                                                : LendFocus::None;
    IniFile ini(state_.settingsPath);
    const auto outcome = LibrarySettings(db_).save(row, ini, CheckBox1->isChecked(), CheckBox2->isChecked());
    // save applied the 密级 default only to its own copy, so the box is set here, whatever the
    // outcome.
    if (row.a1.trimmed().isEmpty())
        DBEdit3->setText(QStringLiteral("密级"));
    Prompt::info(this, outcome.message);
    // A missing fee puts the cursor in the fee box; the window closes only when the settings were
    // saved.
    if (outcome.feeMissing)
        DBEdit8->setFocus();
    if (outcome.done)
        close();
}

void TSysInfoSetFm::Button2Click()
{
    close();
}

} // namespace shelvar
