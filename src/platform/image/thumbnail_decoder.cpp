#include "platform/image/thumbnail_decoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <atomic>

#include "platform/image/picture_bytes.h"

namespace {
std::atomic<qint64> g_decodesRun{0};

// Formats whose decoder produces the scaled picture without holding the source's pixels.
bool decodesScaled(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
}

// A view covering the box crops at most this share of a side away from the picture it gets;
// past it, the decode leaves out what would be cropped.
constexpr int kFarOffShape = 2;

ThumbnailDecoder::Result unread(const QImageReader& reader, const QByteArray& bytes) {
    const bool otherFormat = reader.error() == QImageReader::UnsupportedFormatError &&
                             PictureBytes::looksLikeOtherPictureFormat(bytes);
    return {QImage(), reader.errorString(),
            otherFormat ? ThumbnailDecoder::Failure::UnreadableFormat : ThumbnailDecoder::Failure::Broken};
}
}  // namespace

QSize ThumbnailDecoder::decodedSize(QSize source, QSize box, int maxDimension) {
    if (source.isEmpty()) {
        return source;
    }
    QSize target = box.isEmpty() ? source : source.scaled(box, Qt::KeepAspectRatioByExpanding);
    if (target.width() > source.width() || target.height() > source.height()) {
        target = source;  // never enlarged
    }
    if (target.width() > maxDimension || target.height() > maxDimension) {
        target = target.scaled(maxDimension, maxDimension, Qt::KeepAspectRatio);
    }
    return target.expandedTo(QSize(1, 1));
}

ThumbnailDecoder::Result ThumbnailDecoder::decode(const QByteArray& bytes, QSize box, const Limits& limits) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The header only: nothing is decoded yet.
    const QSize source = reader.size();
    if (!source.isValid()) {
        if (reader.canRead()) {
            return {QImage(), QStringLiteral("unknown picture size"), Failure::Broken};
        }
        return unread(reader, bytes);
    }
    const qint64 pixels = qint64(source.width()) * source.height();
    const bool scaled = decodesScaled(reader.format());
    if (source.width() > limits.maxSourceSide || source.height() > limits.maxSourceSide ||
        pixels > limits.maxSourcePixels || (!scaled && pixels > limits.maxWholeDecodePixels)) {
        return {QImage(),
                QStringLiteral("a picture of %1x%2 pixels is larger than allowed")
                    .arg(source.width())
                    .arg(source.height()),
                Failure::Refused};
    }
    // The box is in the picture's upright orientation; the reader scales before it turns.
    QSize upright = box;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        upright.transpose();
    }
    QSize target = decodedSize(source, upright, limits.maxDimension);
    if (!upright.isEmpty() && (target.width() > kFarOffShape * upright.width() ||
                               target.height() > kFarOffShape * upright.height())) {
        // A tall screenshot or a panorama: only its centre at the box's proportions is shown.
        const QSize region =
            upright.scaled(source, Qt::KeepAspectRatio).boundedTo(source).expandedTo(QSize(1, 1));
        const QRect clip(
            QPoint((source.width() - region.width()) / 2, (source.height() - region.height()) / 2), region);
        reader.setClipRect(clip);
        target = decodedSize(region, upright, limits.maxDimension);
        if (target != region) {
            reader.setScaledSize(target);
        }
    } else if (target != source) {
        reader.setScaledSize(target);
    }
    g_decodesRun.fetch_add(1, std::memory_order_relaxed);
    QImage image = reader.read();
    if (image.isNull()) {
        return unread(reader, bytes);
    }
    return {std::move(image), QString(), Failure::None};
}

qint64 ThumbnailDecoder::decodesRun() {
    return g_decodesRun.load(std::memory_order_relaxed);
}
