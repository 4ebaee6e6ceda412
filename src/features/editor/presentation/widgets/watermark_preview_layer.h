#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class VideoEditorWatermarkState;

// The watermark box over the video preview: the image square and/or the text line at the
// computed place. The whole box takes drags (the first move of a drag turns an anchored box
// custom at its current place; a click without a move keeps the anchor); with the focus, the arrow keys move
// it (Shift: by 10).
class WatermarkPreviewBox : public QWidget {
    Q_OBJECT
public:
    WatermarkPreviewBox(VideoEditorWatermarkState* state, QWidget* parent = nullptr);

    // The preview the box was laid out in (the drag's limits).
    void setPreviewSize(const QSizeF& preview);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startDrag();
    void dragBy(const QPointF& delta);
    const QImage& picture(const QSize& bound);

    QPointer<VideoEditorWatermarkState> m_state;
    QSizeF m_preview;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_lastGlobal;
    QString m_picturePath;
    QSize m_pictureBound;
    QImage m_picture;
};

// A layer of exactly the preview's size holding the box; clicks beside the box go to the
// preview below. Hidden while there is no watermark.
class WatermarkPreviewLayer : public QWidget {
    Q_OBJECT
public:
    WatermarkPreviewLayer(VideoEditorWatermarkState* state, QWidget* parent = nullptr);

    WatermarkPreviewBox* box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QPointer<VideoEditorWatermarkState> m_state;
    WatermarkPreviewBox* m_box;
};
