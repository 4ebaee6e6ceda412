/*
 * Finds the overlay host for the context widget and asks it for an error or info toast; without a
 * host, the message is only logged.
 */
#include "infrastructure/shared/views/app_toast.h"

#include "infrastructure/shared/views/overlay_host.h"
#include "platform/logging/logger.h"

void AppToast::show(QWidget* context, const QString& message, bool isError) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) {
        Logger::error(QStringLiteral("⚠️ [AppToast] No window host for: ") + message, QString());
        return;
    }
    host->showToast(message, isError ? ToastKind::Error : ToastKind::Info);
}
