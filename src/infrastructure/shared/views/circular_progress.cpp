/*
 * Draws an indeterminate spinner. An AnimationController with a 1333 ms period starts repeating
 * when the widget is shown and stops when it is hidden, and each change repaints. paintEvent turns
 * its progress t into an arc that swells and shrinks once per period while its start turns two
 * full circles.
 */
#include "infrastructure/shared/views/circular_progress.h"

#include <QPainter>
#include <cmath>

#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/motion.h"

namespace {
constexpr int kTurnMs = 1333;
}  // namespace

CircularProgress::CircularProgress(int diameter, qreal strokeWidth, const QColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth), m_color(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin = new AnimationController(kTurnMs, this);
    connect(m_spin, &AnimationController::changed, this, qOverload<>(&QWidget::update));
}

void CircularProgress::setColor(const QColor& color) {
    m_color = color;
    update();
}

void CircularProgress::showEvent(QShowEvent*) {
    m_spin->repeat(false);
}

void CircularProgress::hideEvent(QHideEvent*) {
    m_spin->stop();
}

void CircularProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.isValid() ? m_color : AppThemeContextX::theme(this).progressIndicator.color;
    QPen pen(color, m_stroke);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // The inset of half a stroke keeps the pen inside the widget.
    const qreal inset = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double t = m_spin->progress();
    // The arc grows and shrinks while the whole turns.
    const double sweep = 40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    const double start = -360.0 * t * 2 - sweep / 2;
    // QPainter angles are in sixteenths of a degree; a negative span draws clockwise, and the
    // start is offset so the arc stays centred on its turning point.
    painter.drawArc(box, int(std::lround(start * 16)), int(std::lround(-sweep * 16)));
}
