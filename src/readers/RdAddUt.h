#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace shelvar {

class Clock;
class Db;
class ReaderFields;
struct LoginState;

// Reader registration: one reader after another, with an optional photograph.
class TRdAddFm : public QDialog {
    Q_OBJECT
public:
    TRdAddFm(Db& db, const LoginState& state, const Clock& clock, QWidget* parent = nullptr);

    void InitialData();
    void Button1Click(); // 保存
    void Button4Click(); // 照片

    ReaderFields* fields;
    QCheckBox* CheckBox1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button4;

signals:
    void readerAdded();

private:
    Db& db_;
    const LoginState& state_;
    const Clock& clock_;
};

// Lets the operator pick a picture file; the BMP bytes, or empty when cancelled or refused.
QByteArray chooseReaderPhoto(QWidget* parent);

} // namespace shelvar
