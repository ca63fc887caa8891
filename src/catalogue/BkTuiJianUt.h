#pragma once

#include "lists/ListWindow.h"

class QAction;

namespace shelvar {

class Clock;
class Db;

// 推荐: the books administrators recommended, for the library's web page.
class TBkTuiJianFm : public ListWindow {
    Q_OBJECT
public:
    TBkTuiJianFm(Db& db, const Clock& clock, QWidget* parent = nullptr);

    void deleteClick();    // 删除当前
    void deleteAllClick(); // 全部删除

    QAction* deleteButton;
    QAction* deleteAllButton;
    QAction* excelButton;
    QAction* exitButton;
};

} // namespace shelvar
