#pragma once

#include "maintenance/BatchData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace shelvar {

class Db;
struct LoginState;

// Batch maintenance: moving a shelf location, and the reader deletion that
// only shows its statement.
class TBatchDataFm : public QDialog {
    Q_OBJECT
public:
    TBatchDataFm(Db& db, const LoginState& state, QWidget* parent = nullptr);

    void Button1Click(); // 执行: move the location
    void Button3Click(); // 执行: compose the reader deletion
    void Button2Click(); // 确定: close

    QTabWidget* PageControl1;
    QComboBox* ComboBox1; // 库
    QComboBox* ComboBox2; // 修改前的
    QComboBox* ComboBox3; // 修改后的
    QPushButton* Button1;
    QCheckBox* CheckBox1; // 院系
    QCheckBox* CheckBox2; // 班级
    QCheckBox* CheckBox3; // 单位部门
    QComboBox* ComboBox4;
    QComboBox* ComboBox5;
    QComboBox* ComboBox6;
    QPushButton* Button3;
    QPushButton* Button2;

private:
    BatchData rules_;
};

} // namespace shelvar
