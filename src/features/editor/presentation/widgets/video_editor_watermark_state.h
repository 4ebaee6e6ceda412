#pragma once

#include <QObject>

#include "features/editor/presentation/widgets/video_editor_watermark.h"
#include "infrastructure/shared/views/text_editing_controller.h"

// The editor page's watermark state, shared by the watermark card, the box over the preview
// and the export. The text lives in a text controller (fields follow it); every change emits
// changed() once.
class VideoEditorWatermarkState : public QObject {
    Q_OBJECT
public:
    explicit VideoEditorWatermarkState(QObject* parent = nullptr);

    // The watermark as it is now (text included).
    const VideoEditorWatermark& watermark() const { return m_watermark; }
    TextEditingController* watermarkTextController() const { return m_textController; }

    void setWatermarkImage(std::optional<QString> image);
    void setWatermarkPosition(WatermarkPosition position);
    void setCustomWatermarkOffset(const QPointF& offset);
    void setWatermarkSize(double size);
    // A newly picked image: it starts at the bottom right with the default custom offset.
    void applyPickedImage(const QString& workingCopy);
    // The first drag of an anchored box: custom, at its current place (one change).
    void beginDrag(const QPointF& currentTopLeft);

Q_SIGNALS:
    void changed();

private:
    VideoEditorWatermark m_watermark;
    TextEditingController* m_textController;
};
