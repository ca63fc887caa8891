/*
 * Database settings dialog choosing between the embedded SQLite file and a PostgreSQL server. The
 * constructor builds the widgets and calls FormShow, which checks the radio button matching DbKind
 * and loads the [part1] values of de.ini. The SQLite choice enables 保存 at once; the server choice
 * enables it only after 测试 has opened a connection with the typed values, and that test also
 * replaces connectionString_. saveSettings writes the kind, the trimmed fields and
 * connectionString_ back; 复制到服务器 copies the embedded database into the tested server and saves the
 * server kind only when the copy report is equal.
 */
#include "app/SetDataUt.h"

#include "config/IniFile.h"
#include "config/LoginState.h"
#include "db/DatabaseCopy.h"
#include "db/Db.h"
#include "widgets/Prompt.h"
#include "widgets/FormHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace shelvar {

TSetDataFm::TSetDataFm(const LoginState& state, QWidget* parent, Db* embedded)
    : QDialog(parent), state_(state), embedded_(embedded),
      connectionString_(DbLocation::serverString(QString(), QStringLiteral("postgres"),
                                                     QStringLiteral("shelvar"), QStringLiteral("localhost")))
{
    setObjectName(QStringLiteral("TSetDataFm"));
    setWindowTitle(QStringLiteral("数据库设置"));

    RadioButton1 = new QRadioButton(QStringLiteral("SQLite  (选择本地SQLite数据库可以直接保存)"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("PostgreSQL (只有测试连接成功才能保存)"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));

    GroupBox1 = new QGroupBox(QStringLiteral("PostgreSQL"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Edit2 = namedEdit("Edit2", GroupBox1);
    Edit3 = namedEdit("Edit3", GroupBox1);
    Edit4 = namedEdit("Edit4", GroupBox1);
    Edit4->setEchoMode(QLineEdit::Password);
    Button2 = namedButton("Button2", QStringLiteral("测试"), GroupBox1);
    auto* form = new QFormLayout(GroupBox1);
    const std::pair<const char*, QWidget*> rows[] = {
        {"服务器名/ip地址:", ComboBox1}, {"数据库名:", Edit2}, {"用户名:", Edit3}, {"密码:", Edit4}};
    for (const auto& [caption, box] : rows) {
        auto* label = new QLabel(QString::fromUtf8(caption), GroupBox1);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        form->addRow(label, box);
    }
    form->addRow(QString(), Button2);
    Button4 = namedButton("Button4", QStringLiteral("复制到服务器"), GroupBox1);
    Button4->setToolTip(QStringLiteral("把现在的内嵌数据库全部复制到上面这个空的服务器数据库, 然后改用服务器"));
    // Shown only when an embedded database was passed; enabled by a successful test.
    Button4->setEnabled(false);
    Button4->setVisible(embedded_ != nullptr);
    form->addRow(QString(), Button4);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Holds the cs value read by FormShow, but saveSettings writes connectionString_ to cs, not
    // this text.
    Memo1->setVisible(false);

    Button1 = namedButton("Button1", QStringLiteral("保存"), this);
    // Enabled by the SQLite choice or a successful test.
    Button1->setEnabled(false);
    Button3 = namedButton("Button3", QStringLiteral("退出"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioButton1);
    layout->addWidget(RadioButton2);
    layout->addWidget(GroupBox1);
    layout->addStretch();
    layout->addLayout(buttonRow({Button1, Button3}));
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumWidth(460);
    resize(460, 434);

    onSignal(RadioButton1, &QRadioButton::clicked, this, &TSetDataFm::RadioButton1Click);
    onSignal(RadioButton2, &QRadioButton::clicked, this, &TSetDataFm::RadioButton2Click);
    onSignal(Button2, &QPushButton::clicked, this, &TSetDataFm::Button2Click);
    onSignal(Button1, &QPushButton::clicked, this, &TSetDataFm::Button1Click);
    onSignal(Button3, &QPushButton::clicked, this, &TSetDataFm::Button3Click);
    onSignal(Button4, &QPushButton::clicked, this, &TSetDataFm::Button4Click);
    FormShow();
}

void TSetDataFm::FormShow()
{
    // A DbKind other than "a" or "s" checks neither button, so 保存 stays disabled and 保存 would pass
    // an empty kind.
    if (state_.DbKind == QLatin1String("a")) {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    }
    if (state_.DbKind == QLatin1String("s")) {
        RadioButton2->setChecked(true);
        RadioButton2Click();
        GroupBox1->setEnabled(true);
    }
    const IniFile ini(state_.settingsPath);
    const QString part1 = QStringLiteral("part1");
    const QString zero = QStringLiteral("0");
    // Each missing key shows as the text "0".
    ComboBox1->setEditText(ini.value(part1, QStringLiteral("ServerName"), zero));
    Edit2->setText(ini.value(part1, QStringLiteral("DataBaseName"), zero));
    Edit3->setText(ini.value(part1, QStringLiteral("UserName"), zero));
    Edit4->setText(ini.value(part1, QStringLiteral("PassWord"), zero));
    Memo1->setPlainText(ini.value(part1, QStringLiteral("cs"), zero));
}

void TSetDataFm::RadioButton1Click()
{
    GroupBox1->setEnabled(false);
    GroupBox1->setVisible(false);
    Button1->setEnabled(true);
    // 164 and 434 are the heights without and with the server group.
    resize(width(), 164);
}

void TSetDataFm::RadioButton2Click()
{
    GroupBox1->setEnabled(true);
    GroupBox1->setVisible(true);
    // Choosing the server again disables 保存 even after an earlier successful test.
    Button1->setEnabled(false);
    resize(width(), 434);
}

void TSetDataFm::Button2Click()
{
    // The values as typed: the test does not trim them.
    connectionString_ = DbLocation::serverString(Edit4->text(), Edit3->text(), Edit2->text(),
                                                     ComboBox1->currentText());
    Prompt::info(this, connectionString_);
    auto location = DbLocation::parse(connectionString_);
    bool ok = false;
    if (location) {
        // The 10-second limit applies to this test connection only.
        location->timeoutSeconds = 10;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The opened connection is discarded at once; only whether it opened counts.
            Db::open(*location);
            ok = true;
        } catch (const DbError&) {
        }
        // Reached on both outcomes, because the DbError is swallowed above.
        QApplication::restoreOverrideCursor();
    }
    if (ok) {
        Prompt::info(this, QStringLiteral("连接成功!"));
        Button1->setEnabled(true);
        Button4->setEnabled(embedded_ != nullptr);
    } else {
        Prompt::info(this, QStringLiteral("连接失败"));
    }
}

bool TSetDataFm::saveSettings(const QString& kind)
{
    IniFile ini(state_.settingsPath);
    const QString part1 = QStringLiteral("part1");
    // An empty kind leaves the abc entry as it is.
    if (!kind.isEmpty())
        ini.setValue(part1, QStringLiteral("abc"), kind);
    ini.setValue(part1, QStringLiteral("ServerName"), ComboBox1->currentText().trimmed());
    ini.setValue(part1, QStringLiteral("DataBaseName"), Edit2->text().trimmed());
    ini.setValue(part1, QStringLiteral("UserName"), Edit3->text().trimmed());
    ini.setValue(part1, QStringLiteral("PassWord"), Edit4->text().trimmed());
    // The fields are trimmed one by one, but cs keeps the tested string with only its ends
    // trimmed, so the two can differ.
    ini.setValue(part1, QStringLiteral("cs"), connectionString_.trimmed());
    if (!ini.save()) {
        Prompt::error(this, QStringLiteral("设置文件写不进去:\n%1\n%2").arg(ini.path(), ini.errorText()));
        return false;
    }
    return true;
}

void TSetDataFm::Button1Click()
{
    // Neither button checked gives an empty kind, which leaves the stored kind unchanged.
    const QString kind = RadioButton1->isChecked() ? QStringLiteral("a")
                         : RadioButton2->isChecked() ? QStringLiteral("s")
                                                     : QString();
    if (!saveSettings(kind))
        return;
    Prompt::info(this, QStringLiteral("软件重启后生效!"));
    close();
}

void TSetDataFm::Button4Click()
{
    if (!embedded_)
        return;
    const std::optional<DbLocation> location = DbLocation::parse(connectionString_);
    // Parses the last tested string; if it does not parse, the click does nothing.
    if (!location)
        return;
    if (!Prompt::ask(this, QStringLiteral("把现在内嵌数据库的全部数据复制到服务器上的数据库 %1 ?\n"
                                          "服务器上的数据库必须是新建的空数据库; 复制完成后本系统改用服务器数据库。")
                               .arg(location->database)))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor whichever way the function leaves, including an exception from Db::open
    // or copyDatabase.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    auto target = Db::open(*location);
    const CopyReport report = copyDatabase(*embedded_, *target);
    // On an unequal copy only the report is shown; de.ini stays unchanged.
    if (!report.equal()) {
        Prompt::error(this, report.text());
        return;
    }
    // setChecked does not emit clicked, so RadioButton2Click's disabling of 保存 and resizing do not
    // run.
    RadioButton2->setChecked(true);
    if (!saveSettings(QStringLiteral("s")))
        return;
    Prompt::info(this, report.text() + QStringLiteral("\n\n已改用服务器数据库, 软件重启后生效!"));
    close();
}

void TSetDataFm::Button3Click()
{
    // Writes nothing; the message only closes the window.
    Prompt::info(this, QStringLiteral("软件重启后生效!"));
    close();
}

} // namespace shelvar
