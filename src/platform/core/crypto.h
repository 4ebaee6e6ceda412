#pragma once

#include <QByteArray>
#include <QString>

namespace Crypto {
// RFC 4122 version-4 UUID in its 36-character lower-case text form.
QString uuidV4();
// Lower-case hexadecimal HMAC-SHA256 (64 characters).
QString hmacSha256Hex(const QByteArray& key, const QByteArray& message);
}  // namespace Crypto
