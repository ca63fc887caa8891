#pragma once

#include "readers/Readers.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace shelvar {

class Db;
struct LoginState;

// The boxes of one reader, shared by registration and the editor: required
// captions in bold, pick lists from the code tables, 拼音 recomputed from the
// name as it is typed, and the photograph.
class ReaderFields : public QWidget {
    Q_OBJECT
public:
    // The editor labels the number and the name "编号" and "姓名".
    enum class Captions { Registration, Editor };
    ReaderFields(const Db& db, const LoginState& state, Captions captions, QWidget* parent = nullptr);

    ReaderEntry entry() const;
    void setEntry(const ReaderEntry& entry);
    void setPhoto(const QByteArray& bmp);
    QByteArray photo() const { return photo_; }
    // Adds a row below the standard ones (the editor's extra fields).
    void addRow(const QString& caption, QWidget* box);

    QLineEdit* Edit1;      // 读者编号
    QLineEdit* Edit7;      // 读者卡号
    QLineEdit* Edit2;      // 读者姓名
    QComboBox* ComboBox1;  // 性别
    QComboBox* ComboBox2;  // 类别
    QComboBox* ComboBox3;  // 部门
    QComboBox* ComboBox4;  // 有效证件
    QLineEdit* Edit3;      // 证件号码
    QLineEdit* Edit4;      // 联系电话
    QDateEdit* DateTimePicker1; // 有效期
    QComboBox* ComboBox5;  // 班级
    QComboBox* ComboBox6;  // 院系
    QLineEdit* Edit5;      // 住址
    QPlainTextEdit* Memo1; // 备注
    QLineEdit* Edit6;      // 拼音
    QLabel* Image1;        // photograph

private:
    QFormLayout* form_;
    QByteArray photo_;
};

} // namespace shelvar
