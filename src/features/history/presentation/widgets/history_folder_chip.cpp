/*
 * Draws a rounded pill for the folder strip and turns left-button presses into tap or
 * press-and-hold callbacks. A label chip is as wide as its text, capped at 240 pixels, and elides
 * what does not fit; an icon chip sizes to its icon plus its label and draws the label unelided.
 * Each press bumps a generation counter, and the delayed hold check acts only if that same press
 * is still held, so a release or a new press cancels it. A tap fires on a release inside the chip
 * unless the hold already fired.
 */
#include "features/history/presentation/widgets/history_folder_chip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/motion.h"

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kIconSize = 18;

// sizeHint(), shownLabel() and paintEvent() all measure with this font, so the measured width
// matches the drawn text.
QFont labelFont(bool selected) {
    return AppTypography::sora(14, selected ? 700 : 500).font();
}
}  // namespace

HistoryFolderChip::HistoryFolderChip(const QString& label, bool selected, QWidget* parent)
    : QWidget(parent), m_label(label), m_selected(selected) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    KeyboardPress::install(this, 20);
}

// Icon chips stay unselected and get no tooltip.
HistoryFolderChip::HistoryFolderChip(char16_t icon, const QString& label, QWidget* parent)
    : QWidget(parent), m_label(label), m_icon(icon) {
    setCursor(Qt::PointingHandCursor);
    KeyboardPress::install(this, 20);
}

QSize HistoryFolderChip::sizeHint() const {
    const QFontMetricsF metrics(labelFont(m_selected));
    const int textHeight = int(std::ceil(metrics.height()));
    // Rounded up: a label measured a fraction short would be elided when drawn.
    const int text = int(std::ceil(metrics.horizontalAdvance(m_label)));
    int width = 2 * kPadX;
    if (m_icon) {
        // Icon chips use 12-pixel side padding in place of kPadX; with a 30-pixel label: 12 + 18 +
        // 6 + 30 + 12 = 78.
        width = 2 * 12 + kIconSize;
        if (!m_label.isEmpty()) {
            width += 6 + text;
        }
    } else {
        // For example, a 300-pixel name gives 32 + 240 = 272, and shownLabel() elides the name to
        // the 240 pixels left between the paddings.
        width += qMin(text, 240);
    }
    // The height is the taller of the text and the icon, plus 8 above and 8 below.
    return {width, qMax(textHeight, kIconSize) + 2 * kPadY};
}

QString HistoryFolderChip::shownLabel() const {
    if (m_icon) {
        return m_label;
    }
    return QFontMetrics(labelFont(m_selected)).elidedText(m_label, Qt::ElideRight, width() - 2 * kPadX);
}

void HistoryFolderChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppSurfaces surfaces = AppThemeContextX::surfaces(this);
    const QColor indigo = QColor::fromRgba(AppPalette::indigo);
    const QColor fill = m_selected ? indigo : surfaces.card;
    const QColor border = m_selected ? indigo : QColor::fromRgba(AppPalette::grey300);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius is half the height, up to 20, so short chips are full pills.
    painter.drawRoundedRect(box, qMin(20.0, box.height() / 2), qMin(20.0, box.height() / 2));
    const QColor text = m_selected ? QColor::fromRgba(AppPalette::white) : surfaces.textPrimary;
    painter.setPen(text);
    if (m_icon) {
        qreal x = 12;
        painter.setFont(AppFonts::iconFont(kIconSize));
        painter.drawText(QRectF(x, 0, kIconSize, height()), Qt::AlignCenter, QString(QChar(*m_icon)));
        if (!m_label.isEmpty()) {
            x += kIconSize + 6;
            // m_selected is always false for icon chips, so weight 500 matches what sizeHint()
            // measured.
            painter.setFont(labelFont(false));
            painter.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
                             m_label);
        }
        return;
    }
    painter.setFont(labelFont(m_selected));
    const QRectF textBox(kPadX, 0, width() - 2 * kPadX, height());
    painter.drawText(textBox, Qt::AlignCenter, shownLabel());
}

void HistoryFolderChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pressing = true;
    m_longPressed = false;
    // Only a timer callback that carries this generation may still act on the press.
    const quint64 generation = ++m_pressGeneration;
    if (m_onLongPress) {
        QPointer<HistoryFolderChip> self(this);
        // The QPointer lets the callback return quietly if the chip was destroyed before the delay
        // ran out.
        Motion::after(this, kLongPressMs, [self, generation] {
            if (!self || !self->m_pressing || self->m_pressGeneration != generation) {
                return;
            }
            self->m_longPressed = true;
            // Clearing m_pressing, together with m_longPressed, makes the following release skip
            // the tap.
            self->m_pressing = false;
            // The action is copied before the call, so it stays alive even if the action replaces
            // the chip's callbacks.
            auto action = self->m_onLongPress;
            action();
        });
    }
}

void HistoryFolderChip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool wasPressing = m_pressing;
    m_pressing = false;
    // Bumping the generation invalidates the pending hold check of this press.
    ++m_pressGeneration;
    // A press released outside the chip, or one already turned into a hold, gives no tap.
    if (wasPressing && !m_longPressed && rect().contains(event->position().toPoint()) && m_onTap) {
        auto tap = m_onTap;
        tap();
    }
}
