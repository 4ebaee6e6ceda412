/*
 * Turns one exporter run into a `GallerySheetRunOutcome` and then ends the sheet's run from it.
 * `of` awaits the task and records a path, the exporter's message with its cancel flag, or the
 * text of another error. `finishGallerySheetRun` then unlocks the sheet, shows a snack bar through
 * the window's overlay host and closes the sheet on success.
 */
#include "features/gallery/presentation/widgets/gallery_sheet_run_outcome.h"

#include <exception>

#include "features/gallery/data/gallery_media_exporter.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"

QCoro::Task<GallerySheetRunOutcome> GallerySheetRunOutcome::of(QCoro::Task<QString> run) {
    GallerySheetRunOutcome outcome;
    try {
        outcome.output = co_await std::move(run);
    } catch (const GalleryMediaExportException& error) {
        outcome.message = error.message();
        outcome.canceled = error.canceled();
    } catch (const std::exception& error) {
        outcome.otherError = describeException(error);
    }
    co_return outcome;
}

void showGallerySnackBar(const QWidget* context, const QString& message, QRgb background) {
    // Without an overlay host the message is dropped and nothing is shown.
    if (OverlayHost* host = OverlayHost::of(context)) {
        host->showSnackBar(SnackBarRequest(message, QColor::fromRgba(background)));
    }
}

bool gallerySheetStillShown(const QWidget* sheet) {
    if (!sheet) {
        return false;
    }
    const OverlayRoute* route = OverlayHost::routeOf(sheet);
    // A sheet that has no route counts as shown.
    return route == nullptr || route->isShown();
}

void finishGallerySheetRun(const QPointer<QWidget>& sheet, const GallerySheetRunOutcome& outcome,
                           const std::function<void()>& unlock,
                           const std::function<QString(const AppLocalizations&)>& successText) {
    // A run that ends after its sheet has gone does nothing, and `unlock` is not called either.
    if (!gallerySheetStillShown(sheet)) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(sheet);
    unlock();
    if (outcome.output) {
        showGallerySnackBar(sheet, successText(l10n), GallerySheetPalette::snackSuccess);
        // Closes the sheet with the new file's path as its result.
        OverlayHost::pop(sheet, QVariant(*outcome.output));
        return;
    }
    if (outcome.otherError) {
        showGallerySnackBar(sheet, l10n.galleryErrorExportingMedia(*outcome.otherError),
                            GallerySheetPalette::snackError);
        return;
    }
    // With neither an output nor another error, the exporter failed: amber if cancelled, red
    // otherwise.
    showGallerySnackBar(
        sheet, outcome.message,
        outcome.canceled ? GallerySheetPalette::snackWarning : GallerySheetPalette::snackError);
}
