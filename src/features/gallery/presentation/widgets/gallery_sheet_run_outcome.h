#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppLocalizations;

// How one exporter run of a gallery sheet ended: the new file, the exporter's own failure
// (shown as it is) or any other error (shown inside `galleryErrorExportingMedia`).
struct GallerySheetRunOutcome {
    std::optional<QString> output;
    QString message;
    bool canceled = false;
    std::optional<QString> otherError;

    // Awaits `run` and sorts how it ended; nothing escapes.
    static QCoro::Task<GallerySheetRunOutcome> of(QCoro::Task<QString> run);
};

// Shows a media tool's snack bar through the window's overlay host.
void showGallerySnackBar(const QWidget* context, const QString& message, QRgb background);

// False once the sheet is gone or its route is closing: a late answer must not touch it.
bool gallerySheetStillShown(const QWidget* sheet);

// Ends a sheet's run the same way in every gallery sheet, unless the sheet has gone: `unlock`
// clears its busy state; success shows `successText` on teal and closes the sheet with the
// path; the exporter's failure shows its message (amber when cancelled, else red); any other
// error shows `galleryErrorExportingMedia` in red. The sheet stays open after a failure.
void finishGallerySheetRun(const QPointer<QWidget>& sheet, const GallerySheetRunOutcome& outcome,
                           const std::function<void()>& unlock,
                           const std::function<QString(const AppLocalizations&)>& successText);
