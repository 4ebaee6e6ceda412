#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

// A preview image from a URL, cropped to fill its box with rounded corners. Until the image
// has arrived, or when there is none or it fails, the placeholder is shown: a plain box, or
// an accent box with a white play icon. Optionally a dark round play mark lies over it.
class NetworkThumbnail : public QWidget {
    Q_OBJECT
public:
    enum class Placeholder { greyBox, playBox };

    NetworkThumbnail(const std::optional<QString>& url, QSize size, Placeholder placeholder, qreal radius = 8,
                     QWidget* parent = nullptr);

    void setPlayMark(bool shown);
    bool hasPlayMark() const { return m_playMark; }
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override { return m_size; }

    // The device pixels a picture shown at `logical` size needs on the sharpest screen, so the
    // image cache decodes it no larger than that.
    static QSize pixelsFor(QSize logical);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load(QString url);

    QSize m_size;
    Placeholder m_placeholder;
    qreal m_radius;
    QImage m_image;
    bool m_playMark = false;
};
