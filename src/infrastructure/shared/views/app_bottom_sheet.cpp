/*
 * Opens the builder's content as a side-panel route in the window's OverlayHost and completes with
 * the value the panel is closed with.
 */
#include "infrastructure/shared/views/app_bottom_sheet.h"

#include "platform/logging/logger.h"

RouteOptions AppBottomSheet::routeOptions(const Options& options) {
    // Only isDismissible reaches the route; enableDrag changes nothing here.
    RouteOptions route = RouteOptions::sidePanel(options.isDismissible);
    route.name = QStringLiteral("AppBottomSheet");
    return route;
}

QCoro::Task<std::optional<QVariant>> AppBottomSheet::show(QWidget* context, ContentBuilder builder,
                                                          Options options) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) {
        Logger::error(QStringLiteral("⚠️ [AppBottomSheet] No window host to open the sheet in"),
                      QString());
        // With no host found, the task completes with nothing, as a dismissal would.
        co_return std::nullopt;
    }
    // Named locals: temporaries inside a co_await expression are not safe with every compiler.
    const RouteOptions route = routeOptions(options);
    auto answer = host->open(route, builder);
    co_return co_await std::move(answer);
}
