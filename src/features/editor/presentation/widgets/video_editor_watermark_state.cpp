/*
 * Holds the editor's one VideoEditorWatermark and emits changed() after each real change, so the
 * card, the box over the preview and the export can read watermark() again. Each setter compares
 * before it writes and returns quietly on an equal value, so a UI that writes back what it just
 * read causes no signal loop. The text is not set here: it is copied in from the text controller
 * whenever the controller reports a change.
 */
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"

#include <algorithm>

VideoEditorWatermarkState::VideoEditorWatermarkState(QObject* parent)
    : QObject(parent), m_textController(new TextEditingController(this)) {
    connect(m_textController, &TextEditingController::changed, this, [this] {
        // Only a text that differs is copied and signalled, so controller changes that leave the
        // text as it was emit nothing here.
        if (m_watermark.text != m_textController->text()) {
            m_watermark.text = m_textController->text();
            Q_EMIT changed();
        }
    });
}

void VideoEditorWatermarkState::setWatermarkImage(std::optional<QString> image) {
    if (m_watermark.image == image) {
        return;
    }
    m_watermark.image = std::move(image);
    Q_EMIT changed();
}

void VideoEditorWatermarkState::setWatermarkPosition(WatermarkPosition position) {
    if (m_watermark.position == position) {
        return;
    }
    m_watermark.position = position;
    Q_EMIT changed();
}

void VideoEditorWatermarkState::setCustomWatermarkOffset(const QPointF& offset) {
    if (m_watermark.customOffset == offset) {
        return;
    }
    m_watermark.customOffset = offset;
    Q_EMIT changed();
}

void VideoEditorWatermarkState::setWatermarkSize(double size) {
    // Clamped before the comparison: 250 becomes 200, and if the size is already 200 nothing is
    // emitted.
    size = std::clamp(size, VideoEditorWatermark::kMinSize, VideoEditorWatermark::kMaxSize);
    if (m_watermark.size == size) {
        return;
    }
    m_watermark.size = size;
    Q_EMIT changed();
}

// Three fields change under one changed(), which is emitted even when all of them were already
// equal.
void VideoEditorWatermarkState::applyPickedImage(const QString& workingCopy) {
    m_watermark.image = workingCopy;
    m_watermark.position = WatermarkPosition::bottomRight;
    m_watermark.customOffset = VideoEditorWatermark::kDefaultCustomOffset;
    Q_EMIT changed();
}

void VideoEditorWatermarkState::beginDrag(const QPointF& currentTopLeft) {
    // Only the first drag of an anchored box switches it to custom; once custom, later moves go
    // through setCustomWatermarkOffset.
    if (m_watermark.position == WatermarkPosition::custom) {
        return;
    }
    m_watermark.customOffset = currentTopLeft;
    m_watermark.position = WatermarkPosition::custom;
    Q_EMIT changed();
}
