#include "widgets/Application.h"

#include "db/Db.h"
#include "widgets/Prompt.h"

namespace shelvar {

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        Prompt::error(activeWindow(), e.message());
    } catch (const std::exception& e) {
        Prompt::error(activeWindow(), QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace shelvar
