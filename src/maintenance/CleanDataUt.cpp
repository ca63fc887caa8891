/*
 * The initialization dialog has one check box per CleanData step and a select-all box. Its confirm
 * button asks for the current administrator's password before running the ticked deletions in step
 * order.
 */
#include "maintenance/CleanDataUt.h"

#include "config/LoginState.h"
#include "widgets/FormHelpers.h"
#include "widgets/PasswordBox.h"
#include "widgets/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TCleanDataFm::TCleanDataFm(Db& db, const LoginState& state, QWidget* parent)
    : QDialog(parent), state_(state), rules_(db)
{
    setObjectName(QStringLiteral("TCleanDataFm"));
    setWindowTitle(QStringLiteral("清理数据"));

    auto* caution = new QLabel(QStringLiteral("重要提示:"), this);
    caution->setObjectName(QStringLiteral("Label1"));
    QFont bold = caution->font();
    bold.setBold(true);
    caution->setFont(bold);
    auto* warning = new QLabel(QStringLiteral("此步操作将永久性删除数据信息,强烈建议您备份数据后再进行."), this);
    warning->setObjectName(QStringLiteral("Label2"));
    warning->setWordWrap(true);

    auto* grid = new QGridLayout;
    int n = 0;
    for (const CleanData::Step& step : CleanData::steps()) {
        auto* box = new QCheckBox(step.caption, this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        // The boxes sit two per row: box n goes to row n/2, column n%2, so the fifth step (n = 4)
        // sits at row 2, column 0.
        grid->addWidget(box, n / 2, n % 2);
        boxes << box;
        ++n;
    }
    CheckBox9 = new QCheckBox(QStringLiteral("全选"), this);
    CheckBox9->setObjectName(QStringLiteral("CheckBox9"));
    Button1 = namedButton("Button1", QStringLiteral("确定"), this, &TCleanDataFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("返回"), this, &TCleanDataFm::Button2Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caution);
    layout->addWidget(warning);
    layout->addLayout(grid);
    layout->addWidget(CheckBox9);
    layout->addLayout(buttonRow({Button1, Button2}));
    onSignal(CheckBox9, &QCheckBox::clicked, this, &TCleanDataFm::CheckBox9Click);
}

void TCleanDataFm::CheckBox9Click()
{
    // Sets each step box to match the select-all box.
    for (QCheckBox* box : boxes)
        box->setChecked(CheckBox9->isChecked());
}

void TCleanDataFm::Button1Click()
{
    // The administrator's own password, not a word shared by every library.
    const PasswordBoxResult typed =
        PasswordBox(this, QStringLiteral("请输入正确的密码"),
                    QStringLiteral("请输入当前管理员 %1 的登录密码\n密码:").arg(state_.currentAdmin), QString());
    // A cancelled box or a wrong password stops here, and nothing is deleted.
    if (!typed.accepted || !rules_.passwordMatches(state_.currentAdmin, typed.text)) {
        Prompt::info(this, QStringLiteral("密码错误!"));
        return;
    }
    const QList<CleanData::Step>& steps = CleanData::steps();
    // boxes[i] belongs to steps[i]. Each ticked step runs in its own transaction and shows its
    // message before the next one starts; then the dialog closes.
    for (int i = 0; i < steps.size(); ++i) {
        if (!boxes[i]->isChecked())
            continue;
        rules_.run(steps[i].kind);
        Prompt::info(this, steps[i].done);
    }
    close();
}

void TCleanDataFm::Button2Click()
{
    close();
}

} // namespace shelvar
