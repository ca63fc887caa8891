#pragma once

#include "maintenance/CleanData.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;

namespace shelvar {

class Db;
struct LoginState;

// System initialization: deletes the ticked kinds of data once the current
// administrator has typed the own password.
class TCleanDataFm : public QDialog {
    Q_OBJECT
public:
    TCleanDataFm(Db& db, const LoginState& state, QWidget* parent = nullptr);

    void CheckBox9Click(); // 全选
    void Button1Click();   // 确定
    void Button2Click();   // 返回

    // The eight deletions, in the order of CleanData::steps().
    QList<QCheckBox*> boxes;
    QCheckBox* CheckBox9;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    const LoginState& state_;
    CleanData rules_;
};

} // namespace shelvar
