/*
 * A correction window for one book's 数量. It shows the quantity passed in, in a box filtered by
 * allowDigitsOnly. 确定, or Enter in that box, checks the text with StockCorrection::check, stores
 * it for number_ through StockCorrection and emits stockStored. A refused text keeps the window
 * open, shows the message and puts focus back in the box; 取消 closes without storing.
 */
#include "catalogue/StockModifyUt.h"

#include "catalogue/BookList.h"
#include "widgets/FormHelpers.h"
#include "widgets/InputFilters.h"
#include "widgets/Prompt.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

TStockModifyFm::TStockModifyFm(Db& db, const LoginState& state, const Clock& clock, const QString& number,
                               const QString& quantity, QWidget* parent)
    : QDialog(parent), db_(db), state_(state), clock_(clock), number_(number)
{
    setObjectName(QStringLiteral("TStockModifyFm"));
    setWindowTitle(QStringLiteral("销售库存修改"));
    // No close box: the window ends by 确定 or 取消.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Edit1 = namedEdit("Edit1", this);
    allowDigitsOnly(Edit1);
    Edit1->setText(quantity);
    Edit1->setAccessibleName(QStringLiteral("库存:"));
    // A click selects the whole quantity, so typing replaces it rather than adding to it.
    onClick(Edit1, [this] { Edit1->selectAll(); });
    Button1 = namedButton("Button1", QStringLiteral("确定"), this, &TStockModifyFm::Button1Click);
    Button2 = namedButton("Button2", QStringLiteral("取消"), this, &TStockModifyFm::Button2Click);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("库存:"), Edit1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Button1, Button2}));
    onSignal(Edit1, &QLineEdit::returnPressed, this, &TStockModifyFm::Button1Click);
}

void TStockModifyFm::Button1Click()
{
    // The check runs before anything is stored; an empty refusal text means the quantity may be
    // stored.
    const QString refusal = StockCorrection::check(Edit1->text());
    if (!refusal.isEmpty()) {
        Prompt::info(this, refusal);
        Edit1->setFocus();
        return;
    }
    // The signal and the close come only after store returns, so if store throws, the window stays
    // open and no stockStored is sent. The signal carries the text trimmed.
    StockCorrection(db_, state_, clock_).store(number_, Edit1->text());
    emit stockStored(Edit1->text().trimmed());
    close();
}

void TStockModifyFm::Button2Click()
{
    close();
}

} // namespace shelvar
