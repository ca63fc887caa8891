/*
 * Builds the popup a column header opens: a text edit for a contains-filter, a list of the
 * column's values and a clear button. Each control is wired so that one choice closes the popup
 * and then emits a single signal that names the field. pick, applyContains and clearFilter all
 * call close() before they emit. Closing schedules the popup's deletion, so listeners react once
 * it is already hidden.
 */
#include "widgets/DataGridFilterPopup.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar {

DataGridFilterPopup::DataGridFilterPopup(const QString& field, const QList<Choice>& choices,
                                         const QString& containsText, QWidget* parent)
    : QFrame(parent, Qt::Popup), field_(field), choices_(choices)
{
    setObjectName(QStringLiteral("DataGridFilterPopup"));
    // Each close schedules deletion, so whoever keeps a pointer to the popup must guard it, as the
    // grid's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);

    containsEdit_ = new QLineEdit(this);
    containsEdit_->setObjectName(QStringLiteral("containsText"));
    containsEdit_->setPlaceholderText(QStringLiteral("包含的文字"));
    containsEdit_->setAccessibleName(QStringLiteral("包含的文字"));
    containsEdit_->setText(containsText);
    containsEdit_->setClearButtonEnabled(true);

    valueList_ = new QListWidget(this);
    valueList_->setObjectName(QStringLiteral("values"));
    valueList_->setAccessibleName(QStringLiteral("筛选值"));
    // List rows line up with choices_ by index, which pick() relies on to map a clicked row back
    // to its stored value.
    for (const Choice& c : choices_)
        valueList_->addItem(c.text);

    clearButton_ = new QPushButton(QStringLiteral("清除筛选"), this);
    clearButton_->setObjectName(QStringLiteral("clearFilter"));
    clearButton_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(containsEdit_);
    layout->addWidget(valueList_);
    layout->addWidget(clearButton_);
    resize(220, 280);

    // Enter applies the typed text. An empty text clears the column's filter instead (see
    // applyContains).
    connect(containsEdit_, &QLineEdit::returnPressed, this, [this] { applyContains(containsEdit_->text()); });
    connect(valueList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pick(valueList_->row(item)); });
    // Activation (for example Enter on the current item) picks the same way a click does.
    connect(valueList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { pick(valueList_->row(item)); });
    connect(clearButton_, &QPushButton::clicked, this, &DataGridFilterPopup::clearFilter);
    // Focus starts in the text edit so typing goes straight into the contains-filter.
    containsEdit_->setFocus();
}

QString DataGridFilterPopup::emptyText()
{
    return QStringLiteral("(空白)");
}

QStringList DataGridFilterPopup::choiceTexts() const
{
    QStringList out;
    for (const Choice& c : choices_)
        out << c.text;
    return out;
}

void DataGridFilterPopup::pick(int index)
{
    // An index outside the choices is ignored, and nothing is emitted.
    if (index < 0 || index >= choices_.size())
        return;
    const QVariant stored = choices_[index].stored;
    close();
    // An invalid stored value stands for the empty-cells choice and is passed on as is.
    emit valuePicked(field_, stored);
}

void DataGridFilterPopup::applyContains(const QString& text)
{
    close();
    // The popup is already closed here, so the listener's refresh runs with the popup hidden.
    if (text.isEmpty())
        emit filterCleared(field_);
    else
        emit containsEntered(field_, text);
}

void DataGridFilterPopup::clearFilter()
{
    close();
    emit filterCleared(field_);
}

} // namespace shelvar
