#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

#include "features/editor/domain/editor_export_state.h"
#include "infrastructure/shared/views/confirm_dialog.h"

class AppLocalizations;
class OverlayRoute;
class QWidget;

// The question both editors ask before they stop a running export: a light rose card with a
// coral stop badge, the message in a white framed box, and "Keep Exporting" beside the stop
// action. Only its two buttons answer it (neither the barrier nor Escape), and it is drawn in
// the light theme whatever the window's theme is.
namespace StopExportDialog {

// `leave`: the user is leaving the editor ("Stop export and leave?" / "Stop & Exit"), else
// the stop button asked ("Stop export?" / "Stop Export"). `message` is the editor's own
// sentence. The dialog's parts are named after `name` (see ConfirmDialog::Request).
ConfirmDialog::Request request(const AppLocalizations& l10n, const QString& name, bool leave,
                               const QString& message);

// The flow around the dialog, the same in both editors: nothing while no run can be stopped
// (none runs, a stop is under way, or the dialog is already up); else the dialog on the page's
// overlay host, its route kept in `route` so a success can dismiss it, and after a confirmed
// stop `cancel`, awaited. True when the user confirmed. `state` and `route` belong to `page`
// and are not touched once it is gone.
QCoro::Task<bool> ask(QWidget* page, EditorExportState* state, QPointer<OverlayRoute>* route,
                      ConfirmDialog::Request request, std::function<QCoro::Task<>()> cancel);

// Closes the dialog when it is up, as if answered "keep", and lets one turn of the loop pass.
QCoro::Task<> dismiss(QWidget* page, EditorExportState* state, QPointer<OverlayRoute>* route);

}  // namespace StopExportDialog
