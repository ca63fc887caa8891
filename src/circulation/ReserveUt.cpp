/*
 * Window that lists the reserved books, with toolbar actions to cancel every book reservation or
 * refresh, and a form above the grid to reserve one book for a reader until a chosen day. Each
 * click builds a short-lived Reservations on the window's database and clock, then reruns the list
 * query so the grid shows the stored state. The form's three fields are labelled through addBox,
 * and the grid is keyed on 编号 so a row can be located after reserving.
 */
#include "circulation/ReserveUt.h"

#include "circulation/Reservations.h"
#include "db/Clock.h"
#include "widgets/FormHelpers.h"
#include "widgets/Prompt.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

namespace shelvar {

TReserveFm::TReserveFm(Db& db, const Clock& clock, QWidget* parent)
    : ListWindow(db, clock, "TReserveFm", QStringLiteral("读者预定信息"), parent)
{
    // The toolbar holds cancel-all, refresh and exit, in that order.
    Button1 = namedAction(ToolBar1, "Button1", QStringLiteral("取消全部预定"), this, &TReserveFm::Button1Click);
    Button2 = namedAction(ToolBar1, "Button2", QStringLiteral("刷新"), this, &TReserveFm::Button2Click);
    Button3 = addExitAction("Button3");

    auto* reserveBox = new QGroupBox(QStringLiteral("预定图书"), this);
    auto* row = new QHBoxLayout(reserveBox);
    // Each field gets a label whose buddy is the field and takes the caption as its accessible
    // name, so the label's shortcut and screen readers reach it.
    auto addBox = [&](QWidget* box, const QString& caption) {
        auto* label = new QLabel(caption, reserveBox);
        label->setBuddy(box);
        box->setAccessibleName(caption);
        row->addWidget(label);
        row->addWidget(box);
    };
    Edit1 = namedEdit("Edit1", reserveBox);
    Edit2 = namedEdit("Edit2", reserveBox);
    // The lapse day starts a week after today by the injected clock; the operator may change it.
    DateTimePicker1 = new QDateEdit(clock.today().addDays(7), reserveBox);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    addBox(Edit1, QStringLiteral("读者编号"));
    addBox(Edit2, QStringLiteral("图书编号"));
    addBox(DateTimePicker1, QStringLiteral("预定到"));
    Button4 = namedButton("Button4", QStringLiteral("预定"), this, &TReserveFm::Button4Click);
    row->addWidget(Button4);
    row->addStretch();
    addAboveGrid(reserveBox);

    grid->setColumns({{"编号", "编号"}, {"名称", "名称"}, {"条形码", "条形码"}, {"预定状况", "预定状况"},
                      {"预定到期时间", "预定到期时间"}});
    // Keying the grid on 编号 lets Button4Click move the cursor to the reserved book.
    grid->setKeyField(QStringLiteral("编号"));
    showQuery(Reservations::listSql());
    resize(820, 520);
}

void TReserveFm::Button1Click()
{
    // cancelAll clears only 图书, and the list shows only books, so after this the list comes back
    // empty while periodicals keep their reservations.
    Reservations(db_, clock_).cancelAll();
    showQuery(Reservations::listSql());
}

void TReserveFm::Button2Click()
{
    showQuery(Reservations::listSql());
}

void TReserveFm::Button4Click()
{
    // Edit2 is the item number and Edit1 the reader, matching reserve's order of item first.
    const auto refusal = Reservations(db_, clock_).reserve(Edit2->text(), Edit1->text(), DateTimePicker1->date());
    if (refusal) {
        // On refusal nothing changed, so the list is not reloaded.
        Prompt::info(this, *refusal);
        return;
    }
    Prompt::info(this, Reservations::doneMessage());
    showQuery(Reservations::listSql());
    // The number is trimmed here as reserve trimmed it before storing, so the lookup matches the
    // stored 编号.
    grid->locate(QStringLiteral("编号"), Edit2->text().trimmed());
}

} // namespace shelvar
