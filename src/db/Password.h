#pragma once

#include <QString>

namespace shelvar {

// Operator passwords are stored as argon2id hashes. Rows written by older
// programs or imports may still hold plain text; those are recognised here.
namespace password {

inline constexpr const char* kDefault = "6039";

QString hash(const QString& plain);
bool isHash(const QString& stored);
// True when plain is the password stored: a hash that verifies, or equal plain text.
bool matches(const QString& stored, const QString& plain);

} // namespace password
} // namespace shelvar
