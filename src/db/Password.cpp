/*
 * Hashes operator passwords into argon2id strings through libsodium. It also checks a typed
 * password against a stored value, which may be such a hash or plain text. The calls that reach
 * libsodium first make sure the library was initialised.
 */
#include "db/Password.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace shelvar::password {

namespace {

void ensureSodium()
{
    // The function-local static is set once, so sodium_init runs on the first call only, and a
    // failure is remembered for every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hash(const QString& plain)
{
    ensureSodium();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // libsodium's hash string is NUL-terminated ASCII, so Latin-1 decoding keeps it unchanged for
    // storage and for toLatin1 in matches.
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool matches(const QString& stored, const QString& plain)
{
    if (!isHash(stored))
        return stored == plain;
    ensureSodium();
    const QByteArray h = stored.toLatin1();
    const QByteArray p = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), static_cast<unsigned long long>(p.size())) == 0;
}

} // namespace shelvar::password
