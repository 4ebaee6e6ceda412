#include "platform/image/thumbnail_decoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <atomic>

namespace {
std::atomic<qint64> g_decodesRun{0};

// Formats whose decoder produces the scaled picture without holding the source's pixels.
bool decodesScaled(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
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
        return {QImage(), reader.canRead() ? QStringLiteral("unknown picture size") : reader.errorString()};
    }
    const qint64 pixels = qint64(source.width()) * source.height();
    const bool scaled = decodesScaled(reader.format());
    if (source.width() > limits.maxSourceSide || source.height() > limits.maxSourceSide ||
        pixels > limits.maxSourcePixels || (!scaled && pixels > limits.maxWholeDecodePixels)) {
        return {QImage(), QStringLiteral("a picture of %1x%2 pixels is larger than allowed")
                              .arg(source.width())
                              .arg(source.height())};
    }
    // The box is in the picture's upright orientation; the reader scales before it turns.
    QSize upright = box;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        upright.transpose();
    }
    const QSize target = decodedSize(source, upright, limits.maxDimension);
    if (target != source) {
        reader.setScaledSize(target);
    }
    g_decodesRun.fetch_add(1, std::memory_order_relaxed);
    QImage image = reader.read();
    if (image.isNull()) {
        return {QImage(), reader.errorString()};
    }
    return {std::move(image), QString()};
}

qint64 ThumbnailDecoder::decodesRun() {
    return g_decodesRun.load(std::memory_order_relaxed);
}
