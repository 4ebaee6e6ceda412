#pragma once

#include <QCoroTask>
#include <QVariant>
#include <optional>

#include "infrastructure/shared/views/overlay_host.h"

// The application's side sheet: the builder's view in a panel 450 wide and as tall as the
// window, docked to the right edge over a dimmed barrier, sliding in over 300 ms. The content
// paints its own background and closes the panel with OverlayHost::pop(this, result).
class AppBottomSheet {
public:
    struct Options {
        // Whether a click on the barrier (or Escape) closes the panel.
        bool isDismissible = true;
        // Kept for callers that pass it; the panel has no drag gesture.
        bool enableDrag = true;
    };

    // Completes with the value the panel was closed with, or nothing when it was dismissed
    // (or no window host was found).
    static QCoro::Task<std::optional<QVariant>> show(QWidget* context, ContentBuilder builder,
                                                     Options options);
    static QCoro::Task<std::optional<QVariant>> show(QWidget* context, ContentBuilder builder) {
        return show(context, std::move(builder), Options{});
    }

    // The same with the result converted to T (nothing when the value is absent or not a T).
    // An overload rather than a default argument: clang rejects `Options options = {}` inside the
    // class that defines Options.
    template <class T>
    static QCoro::Task<std::optional<T>> showFor(QWidget* context, ContentBuilder builder) {
        return showFor<T>(context, std::move(builder), Options{});
    }
    template <class T>
    static QCoro::Task<std::optional<T>> showFor(QWidget* context, ContentBuilder builder, Options options) {
        const std::optional<QVariant> value = co_await show(context, std::move(builder), options);
        if (!value || !value->canConvert<T>()) {
            co_return std::nullopt;
        }
        co_return value->value<T>();
    }

    // The route options the panel opens with.
    static RouteOptions routeOptions(const Options& options);
};
