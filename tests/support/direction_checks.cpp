#include "support/direction_checks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include "app/app_locale.h"
#include "l10n/locale_controller.h"

namespace DirectionChecks {

void useLanguage(QWidget* window, const QString& code) {
    LocaleController::instance().setLocale(code);
    window->setLayoutDirection(AppLocale::directionFor(code));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &change);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

QRect boxIn(const QWidget* widget, const QWidget* root) {
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

QRect inkBox(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 60) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

int offCentre(QWidget* widget) {
    const QRect ink = inkBox(widget);
    if (ink.isEmpty()) {
        return widget->width();
    }
    return (ink.left() + ink.right() + 1) / 2 - widget->width() / 2;
}

}  // namespace DirectionChecks
