#include "db/LateLibrary.h"

namespace shelvar {

LateLibrary::LateLibrary(const char* name, int majorVersion)
    : library_(QString::fromLatin1(name), majorVersion)
{
    if (!library_.load())
        throw std::runtime_error(library_.errorString().toStdString());
}

QFunctionPointer LateLibrary::resolve(const char* symbol)
{
    const QFunctionPointer f = library_.resolve(symbol);
    if (!f) // QLibrary's own text for a missing call names neither it nor the library
        throw std::runtime_error(QStringLiteral("%1 has no %2").arg(library_.fileName(), QLatin1String(symbol)).toStdString());
    return f;
}

} // namespace shelvar
