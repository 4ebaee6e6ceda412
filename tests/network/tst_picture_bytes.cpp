// What the bytes of a picture say about their own end: whole pictures of each walked format,
// the same cut anywhere, bytes after the end, and pictures of formats no reader here decodes.
#include <QImageWriter>
#include <QTest>

#include "picture_fixtures.h"
#include "platform/image/picture_bytes.h"

using PictureBytes::Ending;
Q_DECLARE_METATYPE(PictureBytes::Ending)

namespace {
QByteArray encoded(const char* format, bool progressive = false) {
    return PictureFixtures::encoded(PictureFixtures::noisy(96, 64, 11), format, -1, progressive);
}

// A 2x1 GIF: header, screen with a 2-colour table, a comment, one image, the trailer.
QByteArray smallGif() {
    return QByteArray::fromHex(
        "474946383961"          // GIF89a
        "020001008000"          // 2x1, global table of 2 colours
        "00ffffff000000"        // background, aspect, the table
        "21fe02686900"          // comment "hi"
        "2c000000000200010000"  // image descriptor
        "02024484003b");        // code size, one sub-block, end, trailer
}

// A 2x1 BMP whose two pixels are run-length coded (RLE8): file and info headers, two colours,
// the run, the end of its line and of the picture; its header states the sizes.
QByteArray smallRleBmp() {
    return QByteArray::fromHex(
        "424d44000000000000003e000000"      // BM, file size 68, pixels at 62
        "28000000020000000100000001000800"  // info header: 2x1, one plane, 8 bits
        "01000000060000000000000000000000"  // RLE8, 6 bytes of pixels
        "0200000000000000"                  // colours used and important
        "00000000ffffff00"                  // the two colours
        "020100000001");                    // two of colour 1, end of line, end of picture
}

// `bytes` with the file size its BMP header states set to `size`.
QByteArray statingFileSize(QByteArray bytes, quint32 size) {
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = char((size >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Every way of cutting `bytes` short, a byte at a time near the end and in steps before it.
QList<int> cuts(const QByteArray& bytes) {
    QList<int> at;
    for (int size = 0; size < bytes.size(); size += qMax(1, int(bytes.size() / 60))) {
        at.append(size);
    }
    for (int size = qMax(0, int(bytes.size()) - 16); size < bytes.size(); ++size) {
        at.append(size);
    }
    return at;
}
}  // namespace

class PictureBytesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeAndCut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("baseline JPEG") << encoded("jpeg");
        QTest::newRow("progressive JPEG") << encoded("jpeg", true);
        QTest::newRow("PNG") << encoded("png");
        QTest::newRow("GIF") << smallGif();
        if (QImageWriter::supportedImageFormats().contains("webp")) {
            QTest::newRow("WebP") << encoded("webp");
        }
        QTest::newRow("BMP") << encoded("bmp");
        QTest::newRow("BMP of 8 bits with its colour table") << PictureFixtures::encoded(
            PictureFixtures::noisy(33, 17, 5).convertToFormat(QImage::Format_Indexed8), "bmp");
        QTest::newRow("run-length coded BMP") << smallRleBmp();
        // Its pixels' size decides: a wrong file size in the header refuses no whole picture.
        QTest::newRow("BMP stating no file size") << statingFileSize(encoded("bmp"), 0);
        QTest::newRow("BMP stating a file size past its end") << statingFileSize(encoded("bmp"), 1 << 30);
    }
    void wholeAndCut() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(PictureBytes::endingOf(bytes), Ending::Whole);
        QCOMPARE(PictureBytes::endingOf(bytes + QByteArray(500, '\x5a')), Ending::Whole);
        for (const int size : cuts(bytes)) {
            const Ending ending = PictureBytes::endingOf(bytes.left(size));
            // Too short to say what it is, or cut.
            QVERIFY2(ending == Ending::Cut || (size < 12 && ending == Ending::Unchecked),
                     qPrintable(QStringLiteral("cut at %1 of %2").arg(size).arg(bytes.size())));
        }
    }

    // A JPEG's own small preview (in its EXIF block) ends with an end marker too; a photo cut
    // after it is still cut.
    void jpegCutAfterItsEmbeddedPreview() {
        const QByteArray photo = encoded("jpeg");
        const QByteArray preview = encoded("jpeg");
        const QByteArray exif = QByteArray("Exif\0\0", 6) + preview;
        const int length = int(exif.size()) + 2;
        QByteArray segment = QByteArray::fromHex("ffe1");
        segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
        const QByteArray withPreview = photo.left(2) + segment + photo.mid(2);
        QCOMPARE(PictureBytes::endingOf(withPreview), Ending::Whole);
        QCOMPARE(PictureBytes::endingOf(withPreview.left(segment.size() + 400)), Ending::Cut);
    }

    void otherBytesUnchecked_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("HTML page") << QByteArray("<html><body>Service busy</body></html>");
        QTest::newRow("empty") << QByteArray();
        if (QImageWriter::supportedImageFormats().contains("tiff")) {
            QTest::newRow("TIFF") << encoded("tiff");
        }
        QTest::newRow("AVIF") << PictureFixtures::avifStart();
    }
    void otherBytesUnchecked() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(PictureBytes::endingOf(bytes), Ending::Unchecked);
    }

    void otherPictureFormats_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        QTest::newRow("AVIF") << QByteArray(
                                     "\0\0\0\x1c"
                                     "ftypavif\0\0\0\0avifmif1miaf",
                                     28)
                              << true;
        QTest::newRow("HEIC, brand among the compatible ones") << QByteArray(
                                                                      "\0\0\0\x18"
                                                                      "ftypmif1\0\0\0\0heicmif1",
                                                                      24)
                                                               << true;
        QTest::newRow("MP4 video") << QByteArray(
                                          "\0\0\0\x18"
                                          "ftypisom\0\0\0\0isomavc1",
                                          24)
                                   << false;
        QTest::newRow("JPEG XL") << QByteArray::fromHex("ff0a fa7f") << true;
        QTest::newRow("HTML page") << QByteArray("<html>Service busy</html>") << false;
        QTest::newRow("JPEG") << encoded("jpeg") << false;
    }
    void otherPictureFormats() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        QCOMPARE(PictureBytes::looksLikeOtherPictureFormat(bytes), picture);
    }
};

QTEST_MAIN(PictureBytesTest)
#include "tst_picture_bytes.moc"
