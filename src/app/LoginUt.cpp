/*
 * Login window that shows itself before touching the database. The constructor reads de.ini into
 * the state; the first paint queues FormShow, which opens and migrates the configured database,
 * fills the name list and leaves the super administrator's stored password in pendingCheck_. The
 * next paint hands that check to a worker thread, whose finished signal applies the pre-fill to an
 * empty password box. 确定 waits for any check still pending, logs in through Login, hides the
 * window and passes the connection and state to onLoggedIn.
 */
#include "app/LoginUt.h"

#include "app/Login.h"
#include "app/SetDataUt.h"
#include "config/ConfiguredDatabase.h"
#include "db/Schema.h"
#include "widgets/Prompt.h"
#include "widgets/WindowRegistry.h"
#include "widgets/FormHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shelvar {

TLoginFm::TLoginFm(const QString& settingsPath, WindowRegistry& registry, QWidget* parent)
    : QDialog(parent), registry_(registry), ini_(settingsPath)
{
    setObjectName(QStringLiteral("TLoginFm"));
    setWindowTitle(QStringLiteral("登录"));
    // Read before Label1 is built, because the label shows softname.
    state_.readSettingsFile(ini_);

    Label1 = new QLabel(state_.softname, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this);

    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("用户名(&U):"), this);
    nameLabel->setBuddy(ComboBox1);
    auto* pwdLabel = new QLabel(QStringLiteral("密  码(&P):"), this);
    pwdLabel->setBuddy(Edit1);
    form->addRow(nameLabel, ComboBox1);
    form->addRow(pwdLabel, Edit1);
    ComboBox1->setAccessibleName(nameLabel->text());
    Edit1->setAccessibleName(pwdLabel->text());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addSpacing(12);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttonRow({Button1, Button2}));
    setFixedSize(360, 220);

    onSignal(Button1, &QPushButton::clicked, this, &TLoginFm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Typing the password makes "确定" the default button again.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Button1->setDefault(true); });
    onClick(Edit1, [this] { Button1->setDefault(true); });
}

TLoginFm::~TLoginFm()
{
    // QPointer is null once deleteLater has removed the finished thread, so only a live worker is
    // waited for before the dialog goes.
    if (passwordCheck_)
        passwordCheck_->wait();
}

void TLoginFm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The preparation waits for the first paint (paintEvent): the window is
    // on screen at once, and messages appear above it. A server that is slow
    // to answer delays the list of names, not the window.
    update();
}

TLoginFm::Opening TLoginFm::openConfiguredDatabase()
{
    // Dropping the old connection first means every failure below leaves db_ null, which
    // Button1Click checks.
    db_.reset();
    const ConfiguredDatabase configured = ConfiguredDatabase::resolve(state_.DbKind, state_.connectionString);
    if (!configured.location)
        return {Opening::NeedsSettings, configured.problem};
    const DbLocation& location = *configured.location;
    try {
        if (location.kind == DbEngine::Sqlite) {
            // Example: a missing file, or an existing zero-byte file, leads to the question; a
            // directory is neither and falls through to Db::open.
            const QString path = QFileInfo(location.path).absoluteFilePath();
            // A zero-byte file is what a creation killed by an older program left: no database either.
            const QFileInfo file(path);
            if (!file.exists() || (file.isFile() && file.size() == 0)) {
                if (!Prompt::ask(this, QStringLiteral("找不到数据库文件\n%1\n\n要在这里创建一个新的空数据库吗?")
                                           .arg(QDir::toNativeSeparators(path))))
                    return {Opening::NeedsSettings, {}};
                // A newly created file is returned as Ready without running migrate.
                schema::createFile(path);
                db_ = Db::open(location);
                return {Opening::Ready, {}};
            }
        }
        db_ = Db::open(location);
    } catch (const DbError& e) {
        // The reason is only logged; FormShow shows the operator the plain connection message.
        qWarning("database connection failed: %s", qPrintable(e.message()));
        db_.reset();
        return {Opening::NeedsSettings, {}};
    }
    try {
        schema::migrate(*db_);
    } catch (const DbError& e) {
        // The connection works: new settings would not help, the upgrade's own reason will.
        db_.reset();
        return {Opening::Unusable, e.message()};
    }
    return {Opening::Ready, {}};
}

void TLoginFm::FormShow()
{
    // Both flags are set even when called directly, so a later first paint does not queue a second
    // preparation.
    prepared_ = true;
    formShown_ = true;
    const Opening opened = openConfiguredDatabase();
    // Cleared on each run; Button1Click shows it when db_ is null.
    unusable_.clear();
    if (opened.outcome == Opening::Unusable) {
        unusable_ = opened.message;
        Prompt::error(this, unusable_);
        return;
    }
    if (opened.outcome == Opening::NeedsSettings) {
        // Without its settings file the program cannot know where the database is: say which file.
        if (!ini_.exists())
            Prompt::warn(this, QStringLiteral("找不到配置文件\n%1\n请把安装时的 de.ini 放回程序目录。").arg(ini_.path()));
        else if (!ini_.errorText().isEmpty())
            Prompt::warn(this, QStringLiteral("配置文件读不出来:\n%1\n%2").arg(ini_.path(), ini_.errorText()));
        if (!opened.message.isEmpty())
            Prompt::warn(this, opened.message);
        else
            Prompt::info(this, QStringLiteral("数据库连接失败,请选择数据库."));
        // db_ stays null here, so a later 确定 reports the connection failure instead of logging in.
        registry_.open<TSetDataFm>(WindowRegistry::Mode::Modal,
                                   [this] { return new TSetDataFm(state_, this); });
        return;
    }
    // false keeps the argon2id verification off the GUI thread; it runs later on the worker.
    const Login::Preparation p = Login(*db_, state_).prepare(false);
    for (const QString& w : p.warnings)
        Prompt::warn(this, w);
    ComboBox1->clear();
    ComboBox1->addItems(p.names);
    ComboBox1->setEditText(p.firstName);
    Edit1->clear();
    // The check is memory-hard by design: it starts once the window has
    // painted, so that it never delays the first paint.
    if (!p.superAdminStored.isEmpty())
        pendingCheck_ = p.superAdminStored;
    // When visible the next paint starts the check; when FormShow is called on a hidden window
    // nothing would paint, so it starts at once.
    if (isVisible())
        update();
    else
        startDefaultPasswordCheck();
}

void TLoginFm::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!prepared_) {
        prepared_ = true;
        // The zero timer lets this paint finish before the slow database work begins.
        QTimer::singleShot(0, this, [this] {
            if (!formShown_) // unless a test or the bench already ran it
                FormShow();
        });
    } else if (pendingCheck_) {
        // Several paints may queue this; the first call empties pendingCheck_, so the later ones
        // return at once.
        QTimer::singleShot(0, this, &TLoginFm::startDefaultPasswordCheck);
    }
}

void TLoginFm::startDefaultPasswordCheck()
{
    if (!pendingCheck_)
        return;
    const QString stored = *pendingCheck_;
    // Reset before starting, so waitForDefaultPasswordCheck does not verify the same value again.
    pendingCheck_.reset();
    auto verdict = std::make_shared<QString>();
    passwordVerdict_ = verdict;
    // The worker captures only the copied password and the shared verdict, never this.
    QThread* worker = QThread::create([stored, verdict] { *verdict = Login::defaultPasswordPrefill(stored); });
    passwordCheck_ = worker;
    // Connected before deleteLater, so the verdict is applied while the thread object still
    // exists.
    connect(worker, &QThread::finished, this, &TLoginFm::waitForDefaultPasswordCheck);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

void TLoginFm::waitForDefaultPasswordCheck()
{
    // A check queued but not started is verified on the caller's thread and blocks it.
    if (pendingCheck_) { // not started yet: check here and now
        passwordVerdict_ = std::make_shared<QString>(Login::defaultPasswordPrefill(*pendingCheck_));
        pendingCheck_.reset();
    }
    if (passwordCheck_)
        passwordCheck_->wait();
    applyDefaultPasswordCheck();
}

void TLoginFm::applyDefaultPasswordCheck()
{
    // Null when no check was queued or it was already applied, so a second call changes nothing.
    if (!passwordVerdict_)
        return;
    const QString prefill = *passwordVerdict_;
    passwordVerdict_.reset();
    // What the operator typed meanwhile stays.
    if (Edit1->text().isEmpty())
        Edit1->setText(prefill);
}

void TLoginFm::Button1Click()
{
    // Waiting first means an empty password box receives the pre-fill before the login uses
    // Edit1's text.
    waitForDefaultPasswordCheck();
    if (!db_) {
        Prompt::error(this, unusable_.isEmpty() ? QStringLiteral("数据库连接失败,请选择数据库.") : unusable_);
        return;
    }
    try {
        // The name goes in untrimmed; Login trims it only for the super-administrator test and
        // currentAdmin.
        const Login::Result r = Login(*db_, state_).logIn(ComboBox1->currentText(), Edit1->text());
        if (!r.ok) {
            Prompt::info(this, r.message);
            Edit1->setFocus();
            Edit1->selectAll();
            return;
        }
    } catch (const DbError& e) {
        Prompt::error(this, e.message());
        return;
    }
    // Hidden before the callback, so windows opened by onLoggedIn come up without the login
    // window.
    hide();
    if (onLoggedIn)
        onLoggedIn(*db_, state_);
}

} // namespace shelvar
