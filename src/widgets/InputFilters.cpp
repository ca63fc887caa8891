/*
 * Installs a regex validator and a tooltip on a line edit, and shows that tip below the box
 * whenever a keystroke is rejected.
 */
#include "widgets/InputFilters.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolTip>

namespace shelvar {

namespace {

void install(QLineEdit* box, const QString& pattern, const QString& tip)
{
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
    box->setToolTip(tip);
    QObject::connect(box, &QLineEdit::inputRejected, box, [box, tip] {
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), tip, box);
    });
}

} // namespace

void allowDigitsOnly(QLineEdit* box)
{
    install(box, QStringLiteral("[0-9]*"), QStringLiteral("这里只能输入数字。"));
}

void allowDecimalOnly(QLineEdit* box)
{
    // Digits, an optional point, then at most four decimals: 12.3456 passes, but 12.34567 is
    // refused.
    install(box, QStringLiteral("[0-9]*\\.?[0-9]{0,4}"), QStringLiteral("这里只能输入数字和小数点。"));
}

} // namespace shelvar
