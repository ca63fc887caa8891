#include "ui/main/MainUt.h"

#include "app/LoginState.h"

#include <QCloseEvent>

namespace shelvar {

TMainFm::TMainFm(Db& db, LoginState& state, WindowRegistry& registry, QWidget* parent)
    : QMainWindow(parent), db_(db), state_(state), registry_(registry)
{
    setObjectName(QStringLiteral("TMainFm"));
    setWindowTitle(state_.softname);
}

void TMainFm::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

} // namespace shelvar
