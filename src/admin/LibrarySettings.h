#pragma once

#include "db/Money.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace shelvar {

class Db;
class IniFile;

// Which box the return window starts in, and how the lending window finds
// items: each choice is stored as yes/no columns, the chosen one true.
enum class ReturnFocus { None, Barcode, ItemNo, ReaderNo };
enum class LendFocus { None, ItemNo, Barcode };

// A yes/no column of 系统设置 and the check box that edits it.
struct SettingFlag {
    const char* control; // DBCheckBox1 ...
    const char* caption;
    const char* column;
};

// The library's settings: the one row of 系统设置 as the settings window edits it.
struct LibrarySettingsRow {
    QString 图书馆名;
    QString 地址;
    QString 电话;
    QString 负责人;
    std::optional<Money> 超期每日罚金; // empty box: stored empty
    std::optional<double> 押金倍数;
    std::optional<Money> 开户费;       // must be given; 0 means no fee
    QMap<QString, bool> flags;         // by column, see LibrarySettings::flags()
    QString 借阅证背面文字;
    QString WebNotice;
    QString a1;
    QString a2;
    QString a3;
    ReturnFocus returnFocus = ReturnFocus::None;
    LendFocus lendFocus = LendFocus::None;
};

class LibrarySettings {
public:
    explicit LibrarySettings(Db& db) : db_(db) {}

    // The eleven check boxes bound to yes/no columns, in the window's order.
    static const QList<SettingFlag>& flags();

    // The first row of 系统设置. Throws DbError.
    LibrarySettingsRow load() const;

    struct Outcome {
        bool done = false;
        QString message;
        bool feeMissing = false; // the 开户费 box is the one to correct
    };
    // Stores the row and, only once the row is stored, the two workstation
    // options in de.ini (BcCc, RemindYN as "1"/"0"). A row the database
    // refuses throws DbError and leaves de.ini as it was; a de.ini that cannot
    // be written undoes the row. An a1 caption of blanks becomes "密级".
    Outcome save(LibrarySettingsRow row, IniFile& ini, bool barcodeWarning, bool remindOverdue);

private:
    Db& db_;
};

} // namespace shelvar
