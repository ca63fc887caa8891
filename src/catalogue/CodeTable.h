#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace shelvar {

class Db;
struct LoginState;

// One column of a code table as its editor shows it.
struct CodeField {
    enum class Kind { Text, Integer, Money };
    QString column;
    QString caption;
    Kind kind = Kind::Text;
};

// What makes one code-table editor differ from the others.
struct CodeTableConfig {
    // Where the name box sits and when it may be typed in.
    enum class NameBox {
        InGroup,        // inside the edit group: enabled with it while adding or changing
        OwnState,       // the group stays enabled; adding and changing enable the box, cancel disables it
        AlwaysEnabled,  // outside the group, enabled at all times
    };
    QString windowClass;  // object name of the window
    QString caption;      // window title, unless captionSetting names where the library keeps it
    // The library's own name for the table (a1, a2, a3: the settings rename
    // these spare columns), read from the login state.
    QString LoginState::*captionSetting = nullptr;
    QString table;
    QList<CodeField> fields; // the first is the name box, the one checked on saving
    QStringList gridColumns; // empty: every column
    QString keyColumn;       // what tells rows apart; empty: the name column
    NameBox nameBox = NameBox::InGroup;
    bool keepOneRow = true;          // refuse to delete the last row
    QString protectedName;           // a row that cannot be deleted ("普通")
    QString protectedMessage;
    bool nameLockedOnModify = false; // levels keep their names
    QString note;                    // shown beside the edit boxes

    QString key() const { return keyColumn.isEmpty() ? fields.first().column : keyColumn; }
    // The window title under these settings.
    QString title(const LoginState& state) const;

    static const QList<CodeTableConfig>& all();
    static const CodeTableConfig& byWindow(const QString& windowClass);
};

// The rules of every code-table editor, without the window.
class CodeTable {
public:
    CodeTable(Db& db, const CodeTableConfig& config) : db_(db), config_(config) {}

    const CodeTableConfig& config() const { return config_; }
    // The rows as the editor lists them: the grid's columns, or every column.
    QString selectSql() const;
    int rowCount() const;

    // Stores a new row (originalKey null) or changes the row whose key
    // column holds originalKey. Values follow config().fields. Returns the message that
    // refuses it ("请填写完整！"), or nothing when stored. A value a box cannot
    // hold (a non-number in a number box) is refused with its caption.
    // Throws DbError when the database refuses it (a duplicate name).
    std::optional<QString> save(const QVariant& originalKey, const QStringList& values);

    // The message that refuses deleting the row named name, if any.
    std::optional<QString> refuseDelete(const QString& name) const;
    // The question asked before deleting the row whose first column is shown as firstColumn.
    static QString deleteQuestion(const QString& firstColumn);
    void remove(const QVariant& key);

private:
    Db& db_;
    const CodeTableConfig& config_;
};

} // namespace shelvar
