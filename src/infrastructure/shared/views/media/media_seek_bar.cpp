/*
 * Draws a media progress track and turns pointer presses into seeks. The owner feeds in the
 * position, buffered position and total; a drag keeps its own position and ignores feeds until
 * released. The track is a rounded bar inset by the thumb radius, with the buffered and played
 * parts drawn over it and elapsed and total times beneath. The seek callback runs only once the
 * drag is released.
 */
#include "infrastructure/shared/views/media/media_seek_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "infrastructure/shared/theme/app_typography.h"

MediaSeekBar::MediaSeekBar(const Style& style, QWidget* parent) : QWidget(parent), m_style(style) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void MediaSeekBar::setPosition(qint64 ms) {
    // Playback updates are dropped during a drag so they do not pull the thumb away from the
    // pointer.
    if (m_dragging || ms == m_position) {
        return;
    }
    m_position = ms;
    update();
}

void MediaSeekBar::setBufferedPosition(qint64 ms) {
    m_buffered = ms;
    update();
}

void MediaSeekBar::setTotal(qint64 ms) {
    // A negative total is stored as 0, which disables seeking and draws empty bars.
    m_total = qMax<qint64>(0, ms);
    update();
}

void MediaSeekBar::setLabelColor(const QColor& color) {
    m_style.labelColor = color;
    update();
}

QString MediaSeekBar::timeText(qint64 ms) {
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    const qint64 h = seconds / 3600;
    const qint64 m = seconds % 3600 / 60;
    const qint64 s = seconds % 60;
    // Example: 3725000 ms is 3725 s, giving h 1, m 2, s 5 and "1:02:05". 65000 ms has no hours and
    // gives "1:05".
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QSize MediaSeekBar::sizeHint() const {
    const int label =
        QFontMetrics(AppTypography::sora(m_style.labelSize, m_style.labelWeight).font()).height();
    // The height is the thumb diameter, a 2 px gap, and one line of label text.
    return {200, int(m_style.thumbRadius * 2) + 2 + label};
}

QSize MediaSeekBar::minimumSizeHint() const {
    return {60, sizeHint().height()};
}

QRectF MediaSeekBar::trackRect() const {
    const qreal r = m_style.thumbRadius;
    // The track is inset by the thumb radius on both sides so a thumb at 0 or at the end stays
    // inside the widget, and it is centred on the thumb's vertical middle.
    return QRectF(r, r - m_style.barHeight / 2, width() - 2 * r, m_style.barHeight);
}

qint64 MediaSeekBar::positionAt(qreal x) const {
    const QRectF track = trackRect();
    if (m_total <= 0 || track.width() <= 0) {
        return 0;
    }
    // Example: width 200 and thumb radius 6 give a track from x = 6, 188 wide. x = 100 gives t =
    // 0.5, so a total of 60000 maps to 30000. Points outside the track clamp to 0 or the total.
    const qreal t = qBound<qreal>(0, (x - track.left()) / track.width(), 1);
    return qint64(t * m_total);
}

void MediaSeekBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const qreal radius = m_style.barHeight / 2;
    const auto part = [&](qint64 value) {
        // Each part is a fraction of the track's width, clamped to [0, 1]. With no total, the
        // parts are empty.
        const qreal t = m_total > 0 ? qBound<qreal>(0, qreal(value) / m_total, 1) : 0;
        return QRectF(track.left(), track.top(), track.width() * t, track.height());
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.baseColor);
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(m_style.bufferedColor);
    painter.drawRoundedRect(part(m_buffered), radius, radius);
    painter.setBrush(m_style.progressColor);
    const QRectF played = part(m_position);
    painter.drawRoundedRect(played, radius, radius);
    painter.setBrush(m_style.thumbColor);
    // The thumb is centred on the right end of the played part, at the track's vertical middle.
    painter.drawEllipse(QPointF(played.right(), track.center().y()), m_style.thumbRadius,
                        m_style.thumbRadius);

    const QFont font = AppTypography::sora(m_style.labelSize, m_style.labelWeight).font();
    painter.setFont(font);
    painter.setPen(m_style.labelColor);
    // The labels sit below the thumb, matching the gap added in `sizeHint`.
    const QRectF labels(0, m_style.thumbRadius * 2 + 2, width(), height() - m_style.thumbRadius * 2 - 2);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, timeText(m_position));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, timeText(m_total));
}

void MediaSeekBar::mousePressEvent(QMouseEvent* event) {
    // With no known total there is nothing to seek, so no drag starts.
    if (event->button() != Qt::LeftButton || m_total <= 0) {
        return;
    }
    m_dragging = true;
    m_position = positionAt(event->position().x());
    update();
}

void MediaSeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    m_position = positionAt(event->position().x());
    update();
}

void MediaSeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    m_position = positionAt(event->position().x());
    update();
    if (m_onSeek) {
        m_onSeek(m_position);
    }
}
