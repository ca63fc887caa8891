#pragma once

#include "maintenance/Backup.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shelvar {

class Clock;
class Db;

// Backs the database up into a chosen folder and lists the backups there.
class TBackUpAccessFm : public QDialog {
    Q_OBJECT
public:
    TBackUpAccessFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    // The chosen folder; the file list follows it.
    QString folder() const;
    void setFolder(const QString& folder);
    Backup& backup() { return backup_; }

    void DriveComboBox1Change();
    void ChooseFolderClick();
    void Button1Click(); // 备份
    void Button2Click(); // 返回
    void RestoreButtonClick(); // 恢复: the chosen file of the list, or one picked

    QLabel* Label1;
    QLabel* Label2;
    QComboBox* DriveComboBox1;
    QLineEdit* DirectoryListBox1;
    QPushButton* ChooseFolder;
    QListWidget* FileListBox1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* RestoreButton;

private:
    void refreshFiles();

    Db& db_;
    const Clock& clock_;
    Backup backup_;
};

} // namespace shelvar
