#pragma once

#include <QFrame>
#include <QList>
#include <QVariant>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace shelvar {

// The small window a column header opens: pick one of the column's values,
// type a text the column must contain (Enter applies it), or clear the
// column's filter. It closes itself once a choice is made.
class DataGridFilterPopup : public QFrame {
    Q_OBJECT
public:
    struct Choice {
        QVariant stored; // the value as the database holds it; invalid for empty cells
        QString text;    // as the column shows it
    };

    DataGridFilterPopup(const QString& field, const QList<Choice>& choices, const QString& containsText,
                        QWidget* parent = nullptr);

    QString field() const { return field_; }
    const QList<Choice>& choices() const { return choices_; }
    QStringList choiceTexts() const;
    QLineEdit* containsEdit() const { return containsEdit_; }
    QListWidget* valueList() const { return valueList_; }
    QPushButton* clearButton() const { return clearButton_; }

    void pick(int index);
    // An empty text clears the filter.
    void applyContains(const QString& text);
    void clearFilter();

    // The caption of the empty-cells choice.
    static QString emptyText();

signals:
    void valuePicked(const QString& field, const QVariant& stored);
    void containsEntered(const QString& field, const QString& text);
    void filterCleared(const QString& field);

private:
    QString field_;
    QList<Choice> choices_;
    QLineEdit* containsEdit_;
    QListWidget* valueList_;
    QPushButton* clearButton_;
};

} // namespace shelvar
