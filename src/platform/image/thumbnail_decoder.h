#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Turns the bytes of a fetched picture into the picture a view shows, at the size it shows it.
// The header is read first: a picture whose claimed size would cost more than the limits allow
// is refused before a pixel is decoded. The rest is decoded already scaled (JPEG scales for
// almost nothing while decoding, 1/2 to 1/8), to the smallest size that still covers the box
// asked for. A picture far taller or wider than the box is decoded only in the part a view
// covering the box shows (its centre, at the box's proportions). Runs on any thread.
class ThumbnailDecoder {
public:
    struct Limits {
        int maxDimension = 4096;  // largest side of a result when no box is asked for
        int maxSourceSide = 20000;
        qint64 maxSourcePixels = 100'000'000;
        // Formats that cannot decode scaled hold every pixel of the source for a moment.
        qint64 maxWholeDecodePixels = 24'000'000;
    };
    enum class Failure {
        None,
        Broken,            // not a picture, or a damaged one: other bytes may do
        Refused,           // a picture larger than the limits allow
        UnreadableFormat,  // a picture format no reader here decodes
    };
    struct Result {
        QImage image;
        QString error;  // why there is no image
        Failure failure = Failure::None;
    };

    // The picture in `bytes`, covering `box` (device pixels) and never larger than the source;
    // with an empty box, the picture bounded by maxDimension.
    static Result decode(const QByteArray& bytes, QSize box, const Limits& limits);

    // The size a source of `source` pixels is decoded to for `box`.
    static QSize decodedSize(QSize source, QSize box, int maxDimension);

    // How many decodes of pixels this process has run (refusals from the header not counted).
    static qint64 decodesRun();
};
