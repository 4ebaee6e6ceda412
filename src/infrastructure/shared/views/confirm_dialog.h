#pragma once

#include <QColor>
#include <QCoroTask>
#include <QMargins>
#include <QString>
#include <functional>
#include <optional>

#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/text_style.h"

class QWidget;

// The confirmation before a destructive step: a delete badge and a title, a message, and a
// Cancel and a destructive action side by side, over a barrier. Cancel, the barrier and
// Escape answer false.
class ConfirmDialog {
public:
    // How the card looks; the defaults follow the theme's card surface.
    struct Look {
        int badgeSide = 40;
        qreal badgeIcon = 22;
        qreal badgeRadius = 12;
        TextStyle title = AppTypography::sora(18, 800);
        // A line height in the style makes the message a paragraph that honours it.
        TextStyle message = AppTypography::sora(14);
        QColor card;        // the theme's card surface when invalid
        QColor cancelFill;  // the theme's card surface when invalid
        QColor cancelInk;   // the theme's primary text when invalid
        qreal radius = 20;
        QMargins padding{24, 22, 24, 22};
        int elevation = 5;
        int titleGap = 16;               // between the title row and the message
        int actionsGap = 16;             // between the message and the actions
        QMargins inset{40, 24, 40, 24};  // the least gap to the window's edges
        int minWidth = 0;                // the card's width range
        int maxWidth = 420;
        // The badge: the delete badge when badgeGlyph is 0, else the glyph in white on
        // badgeFill inside the framed box's 2-pixel border.
        char16_t badgeGlyph = 0;
        QColor badgeFill;  // coral when invalid
        // The message on a framed white box with this padding (none: on the card itself).
        std::optional<QMargins> messageBox;
        // Actions as centred labels only (no icon); the confirm action's colours.
        bool plainActions = false;
        QColor confirmFill;  // coral when invalid
        QColor confirmInk;   // white when invalid
        // A click on the barrier and Escape answer false only when true.
        bool barrierDismisses = true;
        // Drawn in the light theme whatever the window's theme is.
        bool alwaysLight = false;
        // The card itself gives under a press (the framed box's press animation).
        bool cardPressable = false;
    };

    struct Request {
        // The route is named `name` + "Dialog"; its parts `name` + "Title", "Message", "Card",
        // "Cancel" and "Confirm", so tests and the window can find them.
        QString name;
        QString title;
        QString message;
        QString cancelLabel;   // the catalogue's Cancel when empty
        QString confirmLabel;  // the catalogue's Delete when empty
        Look look;
        // When set, the confirm action runs this while the dialog stays up and closes it with
        // true once it has finished; a failure leaves the dialog open. Let it call a coroutine
        // function with what it needs as arguments: a capturing lambda coroutine would lose its
        // captures if the dialog went away while the work runs.
        std::function<QCoro::Task<>()> onConfirm;
    };

    static QCoro::Task<bool> ask(QWidget* context, Request request);

    // One framed action of the dialog: the icon (none when 0) and the bold label in
    // `foreground`, centred on `background`. Tab reaches it; Space and Enter press it.
    static QWidget* actionButton(const QColor& background, const QColor& foreground, char16_t icon,
                                 const QString& label, std::function<void()> action);
};
