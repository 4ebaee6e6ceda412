/*
 * Builds and runs the confirmation shown before a running export is stopped. request() fills a
 * ConfirmDialog::Request with the texts and a fixed look. ask() shows it through the page's
 * overlay host. dismiss() closes it from outside. The two share the isStopDialogOpen flag in
 * EditorExportState and the stored route. ask() sets both before it waits and clears them after
 * the answer, so dismiss() acts only while a dialog that ask() opened is up.
 */
#include "features/editor/presentation/widgets/stop_export_dialog.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "l10n/app_localizations.h"

#include <QCoroTimer>

namespace StopExportDialog {

ConfirmDialog::Request request(const AppLocalizations& l10n, const QString& name, bool leave,
                               const QString& message) {
    ConfirmDialog::Request request;
    request.name = name;
    // `leave` chooses both the title and the confirm label, so the question and its button always
    // name the same case.
    request.title = leave ? l10n.editorStopExportAndLeave() : l10n.editorStopExportQuestion();
    request.message = message;
    request.cancelLabel = l10n.editorKeepExporting();
    request.confirmLabel = leave ? l10n.editorStopAndExit() : l10n.editorStopExport();
    const QColor black = QColor::fromRgba(AppPalette::black);
    ConfirmDialog::Look& look = request.look;
    look.badgeSide = 52;
    look.badgeIcon = 28;
    look.badgeRadius = 16;
    look.badgeGlyph = MaterialIcons::stopCircle;
    look.title = AppTypography::sora(21, 800).withColor(black);
    look.message =
        AppTypography::sora(14, 600).withHeight(1.55).withColor(QColor::fromRgba(AppPalette::black87));
    look.messageBox = QMargins(18, 18, 18, 18);
    look.card = QColor::fromRgba(AppPalette::stopDialogRose);
    look.cardPressable = true;
    look.radius = 28;
    look.padding = QMargins(22, 22, 22, 22);
    look.elevation = 6;
    look.titleGap = 18;
    look.actionsGap = 18;
    look.inset = QMargins(24, 24, 24, 24);
    look.minWidth = 360;
    look.maxWidth = 440;
    look.plainActions = true;
    look.cancelFill = QColor::fromRgba(AppPalette::white);
    look.cancelInk = black;
    look.barrierDismisses = false;
    look.alwaysLight = true;
    return request;
}

QCoro::Task<bool> ask(QWidget* page, EditorExportState* state, QPointer<OverlayRoute>* route,
                      ConfirmDialog::Request request, std::function<QCoro::Task<>()> cancel) {
    if (!state->isExporting || state->isCancelling || state->isStopDialogOpen) {
        co_return false;
    }
    OverlayHost* host = OverlayHost::of(page);
    if (!host) {
        co_return false;
    }
    QPointer<QWidget> self(page);
    // Set before the dialog opens, so a second ask() that arrives while this one waits returns
    // false at the guard above.
    state->isStopDialogOpen = true;
    // The task is created here but awaited only below, so the route can be read from the host
    // after the dialog has opened and before the answer comes.
    auto asking = ConfirmDialog::ask(page, std::move(request));
    // The dialog is up once ask() has opened it.
    *route = host->topRoute();
    const bool stop = co_await std::move(asking);
    // The page may have been destroyed while the dialog waited; `state` and `route` belong to it,
    // so the flag is left alone and cancel is not called.
    if (!self) {
        co_return false;
    }
    state->isStopDialogOpen = false;
    route->clear();
    if (stop) {
        auto stopping = cancel();
        co_await std::move(stopping);
        co_return true;
    }
    co_return false;
}

QCoro::Task<> dismiss(QWidget* page, EditorExportState* state, QPointer<OverlayRoute>* route) {
    if (!state->isStopDialogOpen) {
        co_return;
    }
    // Cleared before close(), so a later ask() can open again even before the resumed ask() runs
    // its own cleanup.
    state->isStopDialogOpen = false;
    if (OverlayHost* host = OverlayHost::of(page); host && *route) {
        host->close(*route, QVariant(false));
    }
    // A zero-length sleep gives the event loop one turn, letting the closed route and the resumed
    // ask() settle before the caller continues.
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
}

}  // namespace StopExportDialog
