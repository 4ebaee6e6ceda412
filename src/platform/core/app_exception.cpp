/*
 * Turns caught exceptions into log text, giving AppException its "Exception: " form.
 */
#include "platform/core/app_exception.h"

QString describeException(const std::exception& error) {
    if (auto app = dynamic_cast<const AppException*>(&error)) {
        return app->text();
    }
    return QString::fromUtf8(error.what());
}

QString describeCurrentException() {
    try {
        // Rethrows the exception in flight, so this must run inside a catch block.
        throw;
    } catch (const std::exception& error) {
        return describeException(error);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
