/*
 * Builds and runs the confirmation card. ask finds the window's overlay host, opens a dialog route
 * whose builder is buildCard, and turns the value the route is popped with into a boolean.
 * buildCard lays out the badge and title row, the message, and a Cancel and a Confirm action made
 * by actionButton. Cancel pops the card with false. Confirm pops it with true, either at once or,
 * when the request carries onConfirm, after that work finishes through confirmThenClose. Both
 * actions hold only a guarded pointer to the card.
 */
#include "infrastructure/shared/views/confirm_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/flat_icon_button.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/paragraph_text.h"
#include "l10n/app_localizations.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"

namespace {

// A framed action the keyboard reaches: Space and Enter press it as a click does.
class ActionButton : public NeoContainer {
public:
    // m_action is initialised as a copy before the body moves the parameter into setOnTap, so both
    // the tap path and the key handler hold the callable.
    ActionButton(const NeoContainer::Style& style, QWidget* child, std::function<void()> action)
        : NeoContainer(style, child), m_action(action) {
        setFocusPolicy(Qt::StrongFocus);
        setOnTap(std::move(action));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Only Space, Return and keypad Enter are taken, and only when an action is set; every
        // other key, and these without an action, go on to NeoContainer's own handling.
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_action) {
            event->accept();
            m_action();
            return;
        }
        NeoContainer::keyPressEvent(event);
    }

private:
    std::function<void()> m_action;
};

// Awaits the confirm work and only then pops with true. The QPointer becomes null if the card was
// deleted while the work ran, and then nothing is popped.
QCoro::Task<> confirmThenClose(QCoro::Task<> work, QPointer<QWidget> dialog) {
    co_await std::move(work);
    if (dialog) {
        OverlayHost::pop(dialog, QVariant(true));
    }
}

// Returns the card parented to `parent`; every id is `request.name` plus a suffix, so the parts
// can be found by name.
QWidget* buildCard(const ConfirmDialog::Request& request, QWidget* parent) {
    const ConfirmDialog::Look& look = request.look;
    const AppLocalizations& l10n = AppLocalizations::of(parent);
    const AppSurfaces surfaces = AppThemeContextX::surfaces(parent);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* head = new QHBoxLayout();
    head->setSpacing(14);
    // A nonzero glyph gets a framed badge filled with badgeFill; a glyph of 0 falls back to the
    // painted DeleteBadge.
    if (look.badgeGlyph) {
        const QColor fill = look.badgeFill.isValid() ? look.badgeFill : QColor::fromRgba(AppPalette::coral);
        // Padding that centres the icon in the badge. With the defaults, side 40 and icon 22 give
        // (40 - 22) / 2 = 9 on each side; an odd difference such as 41 - 22 gives 9.5, which int()
        // truncates to 9.
        const qreal inner = (look.badgeSide - look.badgeIcon) / 2;
        auto* badge = new NeoContainer(
            {fill, look.badgeRadius, false, QMargins(int(inner), int(inner), int(inner), int(inner)), 0},
            new IconView(look.badgeGlyph, look.badgeIcon, QColor::fromRgba(AppPalette::white)));
        badge->setFixedSize(look.badgeSide, look.badgeSide);
        head->addWidget(badge, 0, Qt::AlignVCenter);
    } else {
        head->addWidget(new DeleteBadge(look.badgeSide, look.badgeIcon, look.badgeRadius));
    }
    auto* title = new AppText(request.title, look.title);
    title->setObjectName(request.name + QStringLiteral("Title"));
    title->setWordWrap(true);
    head->addWidget(title, 1);
    column->addLayout(head);
    column->addSpacing(look.titleGap);
    QWidget* message = nullptr;
    // A nonzero line height in the message style selects ParagraphText, which honours it;
    // otherwise the message is a wrapping AppText.
    if (look.message.height) {
        message = new ParagraphText(request.message, look.message);
    } else {
        auto* text = new AppText(request.message, look.message);
        text->setWordWrap(true);
        message = text;
    }
    message->setObjectName(request.name + QStringLiteral("Message"));
    if (look.messageBox) {
        auto* box =
            new NeoContainer({QColor::fromRgba(AppPalette::white), 20, false, *look.messageBox, 0}, message);
        column->addWidget(box);
    } else {
        column->addWidget(message);
    }
    column->addSpacing(look.actionsGap);

    // minWidth is the whole card's width, so the body's minimum subtracts the horizontal padding
    // and the elevation. For example, minWidth 400 with padding 24 + 24 and elevation 5 gives a
    // body minimum of 400 - 48 - 5 = 347.
    if (look.minWidth > 0) {
        body->setMinimumWidth(look.minWidth - look.padding.left() - look.padding.right() - look.elevation);
    }
    auto* card = new NeoContainer(
        {look.card, look.radius, look.cardPressable, look.padding, qreal(look.elevation)}, body, parent);
    card->setObjectName(request.name + QStringLiteral("Card"));
    // An invalid card colour hands the surface to the theme's card member rather than to a fixed
    // colour.
    if (!look.card.isValid()) {
        card->setSurfaceColor(&AppSurfaces::card);
    }
    // The callbacks capture this guarded pointer rather than the card itself, so a press after the
    // card is gone sees null and does nothing.
    QPointer<QWidget> dialog(card);
    QWidget* cancel = ConfirmDialog::actionButton(
        look.cancelFill.isValid() ? look.cancelFill : surfaces.card,
        look.cancelInk.isValid() ? look.cancelInk : surfaces.textPrimary,
        look.plainActions ? char16_t(0) : MaterialIcons::close,
        request.cancelLabel.isEmpty() ? l10n.btnCancel() : request.cancelLabel, [dialog] {
            if (dialog) {
                OverlayHost::pop(dialog, QVariant(false));
            }
        });
    cancel->setObjectName(request.name + QStringLiteral("Cancel"));
    // Copied into locals so the confirm lambda owns its own copies instead of referring back into
    // `request`.
    const std::function<QCoro::Task<>()> onConfirm = request.onConfirm;
    const QString tag = request.name;
    QWidget* confirm = ConfirmDialog::actionButton(
        look.confirmFill.isValid() ? look.confirmFill : QColor::fromRgba(AppPalette::coral),
        look.confirmInk.isValid() ? look.confirmInk : QColor::fromRgba(AppPalette::white),
        look.plainActions ? char16_t(0) : MaterialIcons::delete_,
        request.confirmLabel.isEmpty() ? l10n.btnDelete() : request.confirmLabel, [dialog, onConfirm, tag] {
            if (!dialog) {
                return;
            }
            if (onConfirm) {
                // The work is spawned under the request's name while the dialog stays up;
                // confirmThenClose closes the dialog afterwards.
                spawn(confirmThenClose(onConfirm(), dialog), tag);
            } else {
                OverlayHost::pop(dialog, QVariant(true));
            }
        });
    confirm->setObjectName(request.name + QStringLiteral("Confirm"));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);
    // Scopes the card to the light theme, as look.alwaysLight asks.
    if (look.alwaysLight) {
        ThemeScope::set(card, AppTheme::light());
    }
    return card;
}

}  // namespace

QWidget* ConfirmDialog::actionButton(const QColor& background, const QColor& foreground, char16_t icon,
                                     const QString& label, std::function<void()> action) {
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* text = new AppText(label, AppTypography::sora(13, 700).withColor(foreground));
    text->setAlignment(Qt::AlignCenter);
    // With an icon, the icon and the label sit between two equal stretches, so the pair stays
    // centred. Without one, the label fills the row and may wrap.
    if (icon) {
        row->addStretch(1);
        row->addWidget(new IconView(icon, 18, foreground));
        row->addWidget(text);
        row->addStretch(1);
    } else {
        // A label alone wraps only when the button is too narrow for it.
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }
    // Fixed frame: radius 16, pressable, 16 by 14 padding and elevation 3. ActionButton adds
    // strong focus and the Space and Enter press.
    auto* button =
        new ActionButton({background, 16, true, QMargins(16, 14, 16, 14), 3}, content, std::move(action));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget* context, Request request) {
    OverlayHost* host = OverlayHost::of(context);
    // Without an overlay host nothing opens, and the answer is false.
    if (!host) {
        Logger::error(QStringLiteral("⚠️ [ConfirmDialog] No window host to open the dialog in"),
                      QString());
        co_return false;
    }
    RouteOptions options =
        RouteOptions::dialog(request.look.barrierDismisses, QColor::fromRgba(AppPalette::black30));
    options.maxWidth = request.look.maxWidth;
    options.inset = request.look.inset;
    options.name = request.name + QStringLiteral("Dialog");
    // `request` lives in this coroutine's frame, which stays alive while the co_await below is
    // pending.
    const ContentBuilder builder = [&request](QWidget* parent) { return buildCard(request, parent); };
    auto opened = host->open(options, builder);
    const std::optional<QVariant> answer = co_await std::move(opened);
    // An empty optional, or a value that converts to false, answers false; only a pop with true
    // answers true.
    co_return answer && answer->toBool();
}
