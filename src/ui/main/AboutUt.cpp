/*
 * Shows the About box. Every widget is filled once from LoginState in the constructor and is not
 * refreshed afterwards; the button only closes the dialog.
 */
#include "ui/main/AboutUt.h"

#include "config/LoginState.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

namespace {

// Each label gets an object name so it can be found by name, and its text can be selected for
// copying.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TAboutFm::TAboutFm(const LoginState& state, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutFm"));
    setWindowTitle(QStringLiteral("关于"));
    softname = namedLabel("softname", state.softname, this);
    QFont big = softname->font();
    // The system name is drawn six points larger than the dialog's default font, and in bold.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    softname->setFont(big);
    Memo = new QPlainTextEdit(state.Memo, this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    tel = namedLabel("tel", state.tel, this);
    web = namedLabel("web", state.web, this);
    company = namedLabel("company", state.company, this);
    // The database line depends only on LoginState::isServer.
    dbKind = namedLabel("dbKind", state.isServer() ? QStringLiteral("当前数据库是PostgreSQL")
                                                   : QStringLiteral("当前数据库是:SQLite"), this);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Being the default button, it lets Enter close the box.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(softname);
    layout->addWidget(Memo);
    layout->addWidget(tel);
    layout->addWidget(web);
    layout->addWidget(company);
    layout->addWidget(dbKind);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    resize(420, 320);
}

} // namespace shelvar
