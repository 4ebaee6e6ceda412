#pragma once

#include <QString>
#include <memory>

#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"
#include "support/test_environment.h"

// What a test of the real players runs in: the log off the console, English texts, Qt
// Multimedia on its GStreamer backend, and a test environment of its own.
inline std::unique_ptr<TestEnvironment> playerTestEnvironment() {
    Logger::setConsoleEnabled(false);
    LocaleController::instance().setLocale(QStringLiteral("en"));
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    return std::make_unique<TestEnvironment>();
}
