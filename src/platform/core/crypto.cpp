/*
 * Thin wrappers that return Qt's UUID and HMAC results as text.
 */
#include "platform/core/crypto.h"

#include <QMessageAuthenticationCode>
#include <QUuid>

namespace Crypto {

QString uuidV4() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString hmacSha256Hex(const QByteArray& key, const QByteArray& message) {
    // Qt's hash takes the message first and the key second, the reverse of this function's
    // parameters.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex());
}

}  // namespace Crypto
