/*
 * Checks right-to-left layout by geometry. useLanguage switches the locale and the window's
 * direction, then lets the switch's events run. inkBox renders a widget onto a transparent image
 * to find the box of what it paints, and inkIn and offCentre place that box. Faults gathers failed
 * checks as message lines instead of stopping at the first.
 */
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
    // sendEvent delivers the change at once; the processEvents turns after it run what was posted
    // in response before a test measures.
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
    // On a transparent image, any pixel whose alpha ends above 60 was painted by the widget or a
    // child; fainter antialiased edges are ignored.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 60) {
                // Uniting 1x1 rects grows the box over every painted pixel; uniting the first one
                // with the null rect yields that pixel itself.
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

QRect inkIn(QWidget* widget, const QWidget* root) {
    return inkBox(widget).translated(widget->mapTo(root, QPoint(0, 0)));
}

int offCentre(QWidget* widget) {
    const QRect ink = inkBox(widget);
    if (ink.isEmpty()) {
        // With nothing painted, the whole width is returned, far from the 0 that means centred.
        return widget->width();
    }
    // Ink spanning x 10..29 in a 60 px widget gives (10 + 29 + 1) / 2 - 30 = -10, that is 10 px
    // left of centre.
    return (ink.left() + ink.right() + 1) / 2 - widget->width() / 2;
}

QString span(const QRect& box) {
    return QStringLiteral("%1..%2").arg(box.left()).arg(box.right());
}

void Faults::expect(bool holds, const QString& what) {
    if (!holds) {
        m_lines << what;
    }
}

void Faults::expectLeftToRight(const QList<QRect>& boxes, const QString& what) {
    for (int i = 0; i + 1 < boxes.size(); ++i) {
        expect(boxes[i].right() < boxes[i + 1].left(),
               QStringLiteral("%1: %2 is not left of %3").arg(what, span(boxes[i]), span(boxes[i + 1])));
    }
}

void Faults::expectCentredOn(QWidget* label, const QRect& box, const QWidget* root, const QString& what) {
    const QRect ink = inkIn(label, root);
    // A label that paints nothing counts as off by the box's whole width, so it fails unless the
    // box is at most 6 px wide.
    const int off = ink.isEmpty() ? box.width() : ink.center().x() - box.center().x();
    expect(std::abs(off) <= 6,
           QStringLiteral("%1: %2 px off the centre of %3").arg(what).arg(off).arg(span(box)));
}

}  // namespace DirectionChecks
