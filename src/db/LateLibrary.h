#pragma once

#include <QLibrary>
#include <stdexcept>

namespace shelvar {

// A library loaded at its first use instead of with the program: the program
// starts without it and without the libraries it brings in (libpq brings TLS,
// Kerberos and LDAP; YAZ brings XML, ICU and TLS), and the few calls it needs
// are looked up by name. Throws std::runtime_error, naming the library, when
// it or a call is missing.
class LateLibrary {
public:
    LateLibrary(const char* name, int majorVersion);

    template <typename Function>
    Function function(const char* symbol)
    {
        return reinterpret_cast<Function>(resolve(symbol));
    }

private:
    QFunctionPointer resolve(const char* symbol);
    QLibrary library_;
};

} // namespace shelvar

// In a designated initializer: the member named as a function of the
// library, bound to that function of `library`.
#define SHELVAR_LATE_BIND(library, fn) .fn = (library).function<decltype(&::fn)>(#fn)
