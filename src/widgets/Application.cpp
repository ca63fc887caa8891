/*
 * Overrides event delivery so that an exception from any receiver is logged, with its statement
 * when it is a DbError. The event then counts as unhandled instead of ending the program.
 */
#include "widgets/Application.h"

#include "db/Db.h"

#include <QDebug>

namespace shelvar {

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        qCritical().noquote() << "an error escaped its handler:" << e.message() << e.statement();
    } catch (const std::exception& e) {
        qCritical().noquote() << "an error escaped its handler:" << e.what();
    } catch (...) {
        qCritical() << "an unknown error escaped its handler";
    }
    return false;
}

} // namespace shelvar
