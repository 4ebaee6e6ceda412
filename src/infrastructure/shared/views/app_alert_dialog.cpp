/*
 * Shows a modal alert in the window's OverlayHost. show() finds the host from the context widget,
 * opens a dialog route whose content is an AlertCard, and awaits the value the route is popped
 * with. Each action button pops the card with its own action's value. The card paints its rounded
 * background from the theme's card surface on every paint.
 */
#include "infrastructure/shared/views/app_alert_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/logging/logger.h"

namespace {
class AlertCard : public QWidget {
public:
    AlertCard(const QString& title, const QString& message, const QList<AppAlertDialog::Action>& actions,
              QWidget* parent)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(16);
        auto* heading = new AppText(title, AppTypography::headlineSmall().withSize(22), this);
        heading->setWordWrap(true);
        layout->addWidget(heading);
        // An empty message adds no body label, so the 16-pixel spacing falls straight between the
        // title and the button row.
        if (!message.isEmpty()) {
            auto* body = new AppText(message, AppTypography::bodyMedium(), this, AppText::Tone::Secondary);
            body->setWordWrap(true);
            layout->addWidget(body);
        }
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        // The stretch takes all spare width ahead of the buttons, pushing them to the row's end.
        row->addStretch(1);
        for (const auto& action : actions) {
            // Copied out of the loop variable so each lambda keeps its own action's value after
            // the loop ends.
            const QVariant value = action.value;
            // No callback is given; closing goes through the pressed() signal below, which pops
            // the card with this button's value.
            auto* button = new AppButton(action.label, AppButton::Variant::Text, {}, this, action.color);
            QObject::connect(button, &AppButton::pressed, this,
                             [this, value] { OverlayHost::pop(this, value); });
            row->addWidget(button);
        }
        layout->addLayout(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppThemeContextX::surfaces(this).card);
        painter.drawRoundedRect(QRectF(rect()), 28, 28);
    }
};
}  // namespace

QCoro::Task<std::optional<QVariant>> AppAlertDialog::show(QWidget* context, QString title, QString message,
                                                          QList<Action> actions) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) {
        // Without a host the task completes with nothing, the same result a dismissal gives, so
        // callers need no separate case.
        Logger::error(QStringLiteral("⚠️ [AppAlertDialog] No window host to open the dialog in"),
                      QString());
        co_return std::nullopt;
    }
    RouteOptions options = RouteOptions::dialog(true);
    options.maxWidth = 400;
    options.name = QStringLiteral("AppAlertDialog");
    // Captures show()'s parameters by reference; a coroutine's parameters live in its frame until
    // it completes, which is after the awaited answer.
    const ContentBuilder builder = [&](QWidget* parent) {
        return new AlertCard(title, message, actions, parent);
    };
    auto answer = host->open(options, builder);
    co_return co_await std::move(answer);
}
