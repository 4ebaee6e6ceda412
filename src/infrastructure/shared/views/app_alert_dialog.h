#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QVariant>
#include <optional>

class QWidget;

// The toolkit's standard alert dialog: a title, a message and text buttons at the end. A click
// on the barrier or Escape closes it without an answer.
class AppAlertDialog {
public:
    struct Action {
        QString label;
        QVariant value;
        QColor color;  // the theme's text-button colour when invalid
    };

    static QCoro::Task<std::optional<QVariant>> show(QWidget* context, QString title, QString message,
                                                     QList<Action> actions);
};
