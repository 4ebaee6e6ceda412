/*
 * Builds the delete-folder confirmation from the catalogue and awaits the shared alert dialog,
 * whose two actions carry false and true as their values.
 */
#include "features/history/presentation/widgets/history_delete_folder_dialog.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/app_alert_dialog.h"
#include "l10n/app_localizations.h"

QCoro::Task<bool> showHistoryDeleteFolderDialog(QWidget* context, QString folderName) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    QList<AppAlertDialog::Action> actions;
    actions.append({l10n.btnCancel(), QVariant(false), QColor::fromRgba(AppPalette::grey500)});
    actions.append({l10n.btnDelete(), QVariant(true), QColor::fromRgba(AppPalette::red)});
    const QString title = l10n.historyFolderDeleteTitle();
    const QString message = l10n.historyFolderDeleteMessage(folderName);
    auto dialog = AppAlertDialog::show(context, title, message, actions);
    const std::optional<QVariant> answer = co_await std::move(dialog);
    // An absent answer, which comes from a dismissal, and Cancel's false value both give false;
    // only Delete's true passes.
    co_return answer && answer->toBool();
}
