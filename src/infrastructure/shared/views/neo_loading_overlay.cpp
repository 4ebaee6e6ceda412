/*
 * A white framed card holding a NeoLoader, centred in a transparent widget that is pushed as a
 * route on a window's overlay host. show finds the host from any widget, pushes a dialog route
 * whose factory builds the overlay, and hands back the route handle; hide finds the host from that
 * handle and closes exactly that route.
 */
#include "infrastructure/shared/views/neo_loading_overlay.h"

#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/neo_loader.h"
#include "platform/logging/logger.h"

NeoLoadingOverlay::NeoLoadingOverlay(const QString& message, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The loader is made without a parent; the card's NeoContainer reparents it.
    m_loader = new NeoLoader(message);
    m_card = new NeoContainer({QColor::fromRgba(AppPalette::white), 16, false, QMargins(40, 32, 40, 32), 5},
                              m_loader, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The card is centred at its own size hint; the rest of the overlay stays transparent.
    layout->addWidget(m_card, 0, Qt::AlignCenter);
}

QSize NeoLoadingOverlay::sizeHint() const {
    return m_card->sizeHint();
}

RouteHandle NeoLoadingOverlay::show(QWidget* context, const QString& message) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) {
        Logger::error(QStringLiteral("⚠️ [NeoLoadingOverlay] No window host to show the overlay in"),
                      QString());
        // The empty handle returned here is one that hide() ignores.
        return {};
    }
    RouteOptions options = RouteOptions::dialog(false);
    options.name = QStringLiteral("NeoLoadingOverlay");
    // The message is copied into the factory so it outlives this call.
    return host->push(options, [message](QWidget* parent) { return new NeoLoadingOverlay(message, parent); });
}

void NeoLoadingOverlay::hide(const RouteHandle& overlay) {
    if (!overlay) {
        return;
    }
    if (OverlayHost* host = OverlayHost::of(overlay)) {
        host->close(overlay);
    }
}
