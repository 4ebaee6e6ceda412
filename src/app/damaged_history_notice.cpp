#include "app/damaged_history_notice.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "infrastructure/shared/views/app_alert_dialog.h"

QCoro::Task<> showDamagedHistoryNotice(QWidget* context, QString asidePath) {
    QPointer<QWidget> guard(context);
    if (!guard) {
        co_return;
    }
    const QString title = QStringLiteral("Download history could not be read");
    const QString message =
        QStringLiteral(
            "The history file was damaged, so a new, empty history was started. Downloads "
            "work as before. The old file was kept, untouched, at:\n%1")
            .arg(asidePath);
    QList<AppAlertDialog::Action> actions{{QStringLiteral("OK"), true, QColor()}};
    co_await AppAlertDialog::show(guard, title, message, actions);
}
