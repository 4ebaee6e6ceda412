#pragma once

#include <QString>

#include "infrastructure/shared/views/confirm_dialog.h"

class AppLocalizations;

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

}  // namespace StopExportDialog
