#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// A media seek bar: a rounded track with the buffered and played parts, a round thumb and
// the elapsed and total time below. Dragging or clicking seeks to the chosen position.
class MediaSeekBar : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal barHeight = 4;
        QColor baseColor;
        QColor progressColor;
        QColor bufferedColor;
        QColor thumbColor;
        qreal thumbRadius = 6;
        QColor labelColor;
        qreal labelSize = 10;
        int labelWeight = 500;
    };

    explicit MediaSeekBar(const Style& style, QWidget* parent = nullptr);

    void setPosition(qint64 ms);
    void setBufferedPosition(qint64 ms);
    void setTotal(qint64 ms);
    qint64 position() const { return m_position; }
    qint64 total() const { return m_total; }
    void setOnSeek(std::function<void(qint64)> onSeek) { m_onSeek = std::move(onSeek); }
    void setLabelColor(const QColor& color);

    // "m:ss", or "h:mm:ss" from one hour on.
    static QString timeText(qint64 ms);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF trackRect() const;
    qint64 positionAt(qreal x) const;

    Style m_style;
    qint64 m_position = 0;
    qint64 m_buffered = 0;
    qint64 m_total = 0;
    bool m_dragging = false;
    std::function<void(qint64)> m_onSeek;
};
