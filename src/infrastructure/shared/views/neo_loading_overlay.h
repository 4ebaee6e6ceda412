#pragma once

#include <QWidget>

#include "infrastructure/shared/views/overlay_host.h"

class NeoLoader;

// The modal waiting card: a white framed box with a NeoLoader, centred over a barrier that
// neither a click nor Escape dismisses. show() returns at once with the overlay's handle;
// hide() removes exactly that overlay (another one stacked meanwhile stays).
class NeoLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit NeoLoadingOverlay(const QString& message, QWidget* parent = nullptr);

    static RouteHandle show(QWidget* context, const QString& message);
    // Does nothing when that overlay is already gone (or was never shown).
    static void hide(const RouteHandle& overlay);

    NeoLoader* loader() const { return m_loader; }

    QSize sizeHint() const override;

private:
    QWidget* m_card = nullptr;
    NeoLoader* m_loader = nullptr;
};
