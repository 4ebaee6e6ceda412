#include "app/damaged_history_notice.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "app/app.h"
#include "infrastructure/shared/views/app_alert_dialog.h"
#include "l10n/app_localizations.h"
#include "platform/core/next_emission.h"

QCoro::Task<> showDamagedHistoryNotice(QWidget* context, QString asidePath) {
    QPointer<QWidget> guard(context);
    if (!guard) {
        co_return;
    }
    // The dialog needs the window's overlay host and the user's language: the root view has
    // both only once it has read its start-up preferences, which happens after the bootstrap
    // hands it over.
    if (QPointer<App> app = qobject_cast<App*>(context); app && !app->isLoaded()) {
        co_await nextEmission(app.data(), &App::loaded);
        if (!guard) {
            co_return;
        }
    }
    const AppLocalizations& l10n = AppLocalizations::of(guard);
    const QString title = l10n.historyDamagedTitle();
    const QString message = l10n.historyDamagedMessage(asidePath);
    QList<AppAlertDialog::Action> actions{{l10n.btnOk(), true, QColor()}};
    co_await AppAlertDialog::show(guard, title, message, actions);
}
