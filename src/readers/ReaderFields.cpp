/*
 * A form for one reader, used by the editor (Captions::Editor) and elsewhere with the longer
 * captions. The constructor builds the boxes, fills the category, unit and document-type lists
 * from their code tables, and shows or hides the class and faculty rows by login setting. entry
 * and setEntry convert between the boxes and a ReaderEntry, and a date at its minimum stands for
 * "none". The photo is kept apart in photo_ and is changed only through setPhoto. Extra rows can
 * be added below with addRow.
 */
#include "readers/ReaderFields.h"

#include "config/LoginState.h"
#include "db/Db.h"
#include "db/TextHelpers.h"
#include "widgets/FormHelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

namespace shelvar {

namespace {

// Collects the named column from each row of the query. When the query fails, the list stays empty
// rather than stopping the form from opening.
QStringList firstColumn(const Db& db, const QString& sql, const QString& column)
{
    QStringList out;
    try {
        for (const QSqlRecord& r : db.all(sql))
            out << r.value(column).toString();
    } catch (const DbError&) {
        // A missing code table leaves its list empty; the box still takes typed text.
    }
    return out;
}

} // namespace

ReaderFields::ReaderFields(const Db& db, const LoginState& state, Captions captions, QWidget* parent)
    : QWidget(parent)
{
    Edit1 = namedEdit("Edit1", this);
    Edit7 = namedEdit("Edit7", this);
    Edit2 = namedEdit("Edit2", this);
    ComboBox1 = namedCombo("ComboBox1", this);
    ComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    ComboBox2 = namedCombo("ComboBox2", this);
    ComboBox2->addItems(firstColumn(db, QStringLiteral("select  * from 读者类别"), QStringLiteral("类别名")));
    ComboBox3 = namedCombo("ComboBox3", this);
    ComboBox3->addItems(firstColumn(db, QStringLiteral("select * from 单位名称"), QStringLiteral("单位名称")));
    ComboBox4 = namedCombo("ComboBox4", this);
    ComboBox4->addItems(firstColumn(db, QStringLiteral("select * from 证件名"), QStringLiteral("证件名")));
    Edit3 = namedEdit("Edit3", this);
    Edit4 = namedEdit("Edit4", this);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The date can range up to 31 December 9999.
    DateTimePicker1->setMaximumDate(QDate(9999, 12, 31));
    // The earliest date stands for "none", shown as an empty box.
    DateTimePicker1->setMinimumDate(QDate(1900, 1, 1));
    DateTimePicker1->setSpecialValueText(QStringLiteral(" "));
    ComboBox5 = namedCombo("ComboBox5", this);
    ComboBox6 = namedCombo("ComboBox6", this);
    Edit5 = namedEdit("Edit5", this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(70);
    Edit6 = namedEdit("Edit6", this);
    Edit6->setReadOnly(true);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 160);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);

    form_ = new QFormLayout;
    // Adds a captioned row with a trailing colon. The required flag is passed for the number, the
    // name and the category, which the editor's save refuses to leave blank.
    auto row = [this](const char* caption, QWidget* box, bool required = false) {
        QLabel* label = captionOf(box, QString::fromUtf8(caption), required);
        label->setText(label->text() + u':');
        form_->addRow(label, box);
        return label;
    };
    // The editor uses the shorter captions "编号" and "姓名"; any other Captions value gets the full
    // "读者编号" and "读者姓名".
    const bool editor = captions == Captions::Editor;
    row(editor ? "编号" : "读者编号", Edit1, true);
    row("读者卡号", Edit7);
    row(editor ? "姓名" : "读者姓名", Edit2, true);
    row("性别", ComboBox1);
    row("类别", ComboBox2, true);
    row("部门", ComboBox3);
    row("有效证件", ComboBox4);
    row("证件号码", Edit3);
    row("联系电话", Edit4);
    row("有效期", DateTimePicker1);
    QLabel* classLabel = row("班级", ComboBox5);
    QLabel* facultyLabel = row("院系", ComboBox6);
    row("住址", Edit5);
    row("备注", Memo1);
    row("拼音", Edit6);
    // The label and its box are hidden together, so no empty caption is left behind.
    classLabel->setVisible(state.显示班级);
    ComboBox5->setVisible(state.显示班级);
    facultyLabel->setVisible(state.显示院系);
    ComboBox6->setVisible(state.显示院系);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form_, 1);
    layout->addWidget(Image1, 0, Qt::AlignTop);

    // The pinyin box follows the name on every change, including the change made by setEntry,
    // which is why setEntry never fills Edit6.
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& name) { Edit6->setText(MakePy(name)); });
}

// Lets a dialog add its own rows under the shared ones; the buddy and accessible name link the
// caption to its box.
void ReaderFields::addRow(const QString& caption, QWidget* box)
{
    auto* label = new QLabel(caption + u':', this);
    label->setBuddy(box);
    box->setAccessibleName(caption);
    form_->addRow(label, box);
}

ReaderEntry ReaderFields::entry() const
{
    ReaderEntry e;
    e.number = Edit1->text();
    e.cardId = Edit7->text();
    e.name = Edit2->text();
    e.sex = ComboBox1->currentText();
    e.category = ComboBox2->currentText();
    e.unit = ComboBox3->currentText();
    e.paper = ComboBox4->currentText();
    e.paperNo = Edit3->text();
    e.phone = Edit4->text();
    // The minimum date becomes an invalid QDate, the reverse of what setEntry does with an invalid
    // date.
    e.validUntil = DateTimePicker1->date() == DateTimePicker1->minimumDate() ? QDate() : DateTimePicker1->date();
    e.className = ComboBox5->currentText();
    e.faculty = ComboBox6->currentText();
    e.address = Edit5->text();
    e.remark = Memo1->toPlainText();
    // The photo comes from the stored bytes, not from the scaled picture on the label.
    e.photo = photo_;
    return e;
}

void ReaderFields::setEntry(const ReaderEntry& e)
{
    Edit1->setText(e.number);
    Edit7->setText(e.cardId);
    Edit2->setText(e.name);
    ComboBox1->setEditText(e.sex);
    ComboBox2->setEditText(e.category);
    ComboBox3->setEditText(e.unit);
    ComboBox4->setEditText(e.paper);
    Edit3->setText(e.paperNo);
    Edit4->setText(e.phone);
    // An invalid date is shown as the blank minimum.
    DateTimePicker1->setDate(e.validUntil.isValid() ? e.validUntil : DateTimePicker1->minimumDate());
    ComboBox5->setEditText(e.className);
    ComboBox6->setEditText(e.faculty);
    Edit5->setText(e.address);
    Memo1->setPlainText(e.remark);
}

void ReaderFields::setPhoto(const QByteArray& bmp)
{
    // The bytes are kept even when they do not decode; the label is then left blank.
    photo_ = bmp;
    QPixmap pixmap;
    if (!bmp.isEmpty())
        pixmap.loadFromData(bmp);
    // A picture that decodes is scaled to fit the 120 by 160 frame with its proportions kept.
    Image1->setPixmap(pixmap.isNull() ? QPixmap() : pixmap.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace shelvar
