/*
 * Unit tests of the GUI-free helpers behind the video export. They cover the format table and
 * format detection from a path, the compression and time labels, and the exact FFmpeg argument
 * list that VideoExportCommand::build produces from a Settings value. Each _data method supplies
 * rows to the method of the same name, which fetches them with QFETCH. The build tests fix the
 * argument order: seek and length, then the input or inputs, then either an overlay filter or the
 * plain video map, then video codec arguments, then the audio map and codec or -an, and finally -y
 * with the output path. The overlay helpers convert a drawn mark to the frame's pixel aspect and
 * clamp its place inside the upright frame.
 */
#include <QtTest>

#include "features/editor/domain/video_editor_labels.h"
#include "features/editor/domain/video_export_command.h"
#include "infrastructure/shared/views/trim_range.h"

// The pure parts of the video edit: the formats, the texts and the exact FFmpeg list.
class TestVideoExportCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatTableInChipOrder() {
        QStringList keys;
        QStringList extensions;
        // formats() is walked in order, so this pins both the key order and the extension paired
        // with each key.
        for (const auto& [key, extension] : VideoExportCommand::formats()) {
            keys << key;
            extensions << extension;
        }
        QCOMPARE(keys, (QStringList{"MP4", "AVI", "MOV", "FLV", "3GP", "WEBM", "MKV"}));
        QCOMPARE(extensions, (QStringList{".mp4", ".avi", ".mov", ".flv", ".3gp", ".webm", ".mkv"}));
        // A key outside the table, such as GIF, yields no extension.
        QVERIFY(!VideoExportCommand::extensionOf(QStringLiteral("GIF")));
    }

    void detectsTheCurrentFormat_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        // Detection ignores case, so ".MOV" and ".MKV" map to their keys.
        QTest::newRow("upper MOV") << "/d/clip.MOV"
                                   << "MOV";
        QTest::newRow("upper MKV") << "/d/clip.MKV"
                                   << "MKV";
        QTest::newRow("webm") << "/d/a.b/clip.webm"
                              << "WEBM";
        QTest::newRow("3gp") << "/d/clip.3gp"
                             << "3GP";
        // An unknown extension such as m4v, or no extension at all, falls back to MP4.
        QTest::newRow("m4v unknown") << "/d/clip.m4v"
                                     << "MP4";
        QTest::newRow("no extension") << "/d/clip"
                                      << "MP4";
        // Only the file name's own suffix counts; a dot inside a folder name is not read as an
        // extension.
        QTest::newRow("dot in folder only") << "/d/v.webm/clip"
                                            << "MP4";
        QTest::newRow("avi") << "clip.Avi"
                             << "AVI";
    }
    void detectsTheCurrentFormat() {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(VideoExportCommand::detectCurrentFormat(path), format);
    }

    void compressionLabel_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("label");  // empty: "Off"
        // An empty label stands for no percentage. Per the rows, 0.001 gives none while 0.004
        // already shows "0%", 0.005 rounds to "1%" and 0.333 to "33%".
        QTest::newRow("0") << 0.0 << "";
        QTest::newRow("0.001") << 0.001 << "";
        QTest::newRow("0.004") << 0.004 << "0%";
        QTest::newRow("0.005") << 0.005 << "1%";
        QTest::newRow("0.5") << 0.5 << "50%";
        QTest::newRow("0.333") << 0.333 << "33%";
        QTest::newRow("1") << 1.0 << "100%";
    }
    void compressionLabel() {
        QFETCH(double, level);
        QFETCH(QString, label);
        QCOMPARE(VideoEditorLabels::compressionPercent(level).value_or(QString()), label);
    }

    void timeTexts_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("ffmpeg");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("duration");
        // Three formats are checked. FFmpeg's is H:MM:SS.mmm. The selection text counts minutes
        // without wrapping and cuts to hundredths, so 75678 ms gives "01:15.67", not ".68". The
        // duration text keeps only MM:SS, so hours drop out.
        QTest::newRow("0.7 s") << qint64(700) << "0:00:00.700"
                               << "00:00.70"
                               << "00:00";
        QTest::newRow("65.5 s") << qint64(65500) << "0:01:05.500"
                                << "01:05.50"
                                << "01:05";
        QTest::newRow("75.678 s") << qint64(75678) << "0:01:15.678"
                                  << "01:15.67"
                                  << "01:15";
        QTest::newRow("5.999 s") << qint64(5999) << "0:00:05.999"
                                 << "00:05.99"
                                 << "00:05";
        // 61 minutes becomes "1:01:00.000" for FFmpeg and "61:00.00" for the selection, but
        // "01:00" as a duration, because the hour is dropped.
        QTest::newRow("61 min") << qint64(61 * 60000) << "1:01:00.000"
                                << "61:00.00"
                                << "01:00";
        QTest::newRow("62 min 3.456 s") << qint64(62 * 60000 + 3456) << "1:02:03.456"
                                        << "62:03.45"
                                        << "02:03";
        // Here the selection shows 184 minutes (3 h × 60 + 4), while the duration wraps to
        // "04:05".
        QTest::newRow("3 h 4 min 5.999 s") << qint64(3 * 3600000 + 4 * 60000 + 5999) << "3:04:05.999"
                                           << "184:05.99"
                                           << "04:05";
    }
    void timeTexts() {
        QFETCH(qint64, ms);
        QFETCH(QString, ffmpeg);
        QFETCH(QString, selection);
        QFETCH(QString, duration);
        QCOMPARE(VideoExportCommand::formatDurationForFfmpeg(ms), ffmpeg);
        QCOMPARE(VideoEditorLabels::formatTrimSelection(ms), selection);
        QCOMPARE(TrimRange::formatDuration(ms), duration);
    }

    void theMp4Example() {
        VideoExportCommand::Settings settings;
        settings.inputPath = QStringLiteral("/in/my clip.mp4");
        settings.trimStartMs = 5000;
        settings.trimEndMs = 15000;
        settings.formatKey = QStringLiteral("MP4");
        settings.outputPath = QStringLiteral("/docs/edited_1718000000000.mp4");
        // -t holds the kept length, end minus start: 15000 − 5000 = 10000 ms, written as
        // "0:00:10.000". Because -ss and -t come before -i, FFmpeg applies them to the input.
        const QStringList expected{"-ss",       "0:00:05.000",
                                   "-t",        "0:00:10.000",
                                   "-i",        "/in/my clip.mp4",
                                   "-map",      "0:v:0",
                                   "-pix_fmt",  "yuv420p",
                                   "-c:v",      "libx264",
                                   "-preset",   "fast",
                                   "-crf",      "23",
                                   "-movflags", "+faststart",
                                   "-f",        "mp4",
                                   "-map",      "0:a?",
                                   "-c:a",      "aac",
                                   "-b:a",      "128k",
                                   "-y",        "/docs/edited_1718000000000.mp4"};
        QCOMPARE(VideoExportCommand::build(settings), expected);
    }

    void trimTimesKeepTheirMilliseconds() {
        VideoExportCommand::Settings settings;
        settings.inputPath = QStringLiteral("in.mp4");
        settings.outputPath = QStringLiteral("out.mp4");
        settings.formatKey = QStringLiteral("MP4");
        settings.trimStartMs = 800;
        settings.trimEndMs = 10900;
        QStringList list = VideoExportCommand::build(settings);
        // The length is 10900 − 800 = 10100 ms, so the milliseconds survive in both the start and
        // the length.
        QCOMPARE(list.mid(0, 4), (QStringList{"-ss", "0:00:00.800", "-t", "0:00:10.100"}));
        // A kept length under a second is never sent as zero (which would mean "to the end").
        settings.trimStartMs = 1000;
        settings.trimEndMs = 1700;
        list = VideoExportCommand::build(settings);
        QCOMPARE(list.mid(0, 4), (QStringList{"-ss", "0:00:01.000", "-t", "0:00:00.700"}));
        // No length known: no "-t" at all rather than a zero one.
        settings.trimStartMs = 0;
        settings.trimEndMs = 0;
        list = VideoExportCommand::build(settings);
        QVERIFY(!list.contains(QStringLiteral("-t")));
    }

    void videoCodecArguments_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("level");
        QTest::addColumn<QStringList>("arguments");
        // The CRF rises with the level in these rows. MP4 and MOV give 23 at 0 and 29 at 0.5, and
        // MKV gives 34 at 1.
        QTest::newRow("MP4 0") << "MP4" << 0.0
                               << QStringList{"-c:v", "libx264",   "-preset",    "fast", "-crf",
                                              "23",   "-movflags", "+faststart", "-f",   "mp4"};
        QTest::newRow("MP4 0.5") << "MP4" << 0.5
                                 << QStringList{"-c:v", "libx264",   "-preset",    "fast", "-crf",
                                                "29",   "-movflags", "+faststart", "-f",   "mp4"};
        QTest::newRow("MOV 0.5") << "MOV" << 0.5
                                 << QStringList{"-c:v", "libx264",   "-preset",    "fast", "-crf",
                                                "29",   "-movflags", "+faststart", "-f",   "mov"};
        // MKV gets no -movflags; in these rows only the MP4 and MOV lists carry +faststart.
        QTest::newRow("MKV 1") << "MKV" << 1.0 << QStringList{"-c:v", "libx264", "-preset", "fast",
                                                              "-crf", "34",      "-f",      "matroska"};
        // WEBM pairs -b:v 0 with -crf, which puts libvpx-vp9 in constant-quality mode; its CRF is
        // 37 at 0.5.
        QTest::newRow("WEBM 0.5") << "WEBM" << 0.5
                                  << QStringList{"-c:v",      "libvpx-vp9", "-b:v",    "0", "-crf", "37",
                                                 "-deadline", "good",       "-row-mt", "1", "-f",   "webm"};
        QTest::newRow("AVI 0.5") << "AVI" << 0.5 << QStringList{"-c:v", "mpeg4", "-q:v", "7", "-f", "avi"};
        // 3GP adds a fixed -r 24 frame rate to the same mpeg4 quality argument that AVI uses.
        QTest::newRow("3GP 0.5") << "3GP" << 0.5
                                 << QStringList{"-c:v", "mpeg4", "-q:v", "7", "-r", "24", "-f", "3gp"};
        QTest::newRow("FLV 0.5") << "FLV" << 0.5 << QStringList{"-c:v", "flv1", "-b:v", "1100k", "-f", "flv"};
        // FLV sets a bitrate instead of a quality, and it falls as the level rises: 1500k at 0 and
        // 1100k at 0.5.
        QTest::newRow("FLV 0") << "FLV" << 0.0 << QStringList{"-c:v", "flv1", "-b:v", "1500k", "-f", "flv"};
        // Out-of-range levels are clamped. FLV at 3.0 gives 700k, MP4 at −2.0 gives the level-0
        // CRF 23, and WEBM at 1.7 gives CRF 42.
        QTest::newRow("FLV clamped above")
            << "FLV" << 3.0 << QStringList{"-c:v", "flv1", "-b:v", "700k", "-f", "flv"};
        QTest::newRow("MP4 clamped below")
            << "MP4" << -2.0 << QStringList{"-c:v", "libx264",   "-preset",    "fast", "-crf",
                                            "23",   "-movflags", "+faststart", "-f",   "mp4"};
        QTest::newRow("WEBM clamped above")
            << "WEBM" << 1.7 << QStringList{"-c:v",      "libvpx-vp9", "-b:v",    "0", "-crf", "42",
                                            "-deadline", "good",       "-row-mt", "1", "-f",   "webm"};
        // Per the row name, level 0.375 gives a quality of 6.5, which rounds up to 7.
        QTest::newRow("AVI 0.375 rounds 6.5 up")
            << "AVI" << 0.375 << QStringList{"-c:v", "mpeg4", "-q:v", "7", "-f", "avi"};
        // An unknown key gets exactly the MP4 arguments.
        QTest::newRow("unknown key as MP4")
            << "XYZ" << 0.0 << QStringList{"-c:v", "libx264",   "-preset",    "fast", "-crf",
                                           "23",   "-movflags", "+faststart", "-f",   "mp4"};
    }
    void videoCodecArguments() {
        QFETCH(QString, format);
        QFETCH(double, level);
        QFETCH(QStringList, arguments);
        QStringList list;
        VideoExportCommand::applyVideoExportFormatArgs(list, format, level);
        QCOMPARE(list, arguments);
    }

    void audioCodecArguments_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("MP4") << "MP4" << QStringList{"-c:a", "aac", "-b:a", "128k"};
        QTest::newRow("MOV") << "MOV" << QStringList{"-c:a", "aac", "-b:a", "128k"};
        QTest::newRow("MKV") << "MKV" << QStringList{"-c:a", "aac", "-b:a", "128k"};
        QTest::newRow("AVI") << "AVI" << QStringList{"-c:a", "libmp3lame", "-b:a", "128k"};
        // FLV alone adds a fixed -ar 44100, and 3GP alone drops the audio bitrate to 96k.
        QTest::newRow("FLV") << "FLV" << QStringList{"-c:a", "libmp3lame", "-ar", "44100", "-b:a", "128k"};
        QTest::newRow("3GP") << "3GP" << QStringList{"-c:a", "aac", "-b:a", "96k"};
        QTest::newRow("WEBM") << "WEBM" << QStringList{"-c:a", "libopus", "-b:a", "128k"};
    }
    void audioCodecArguments() {
        QFETCH(QString, format);
        QFETCH(QStringList, arguments);
        QStringList list;
        VideoExportCommand::applyAudioExportFormatArgs(list, format);
        QCOMPARE(list, arguments);
    }

    // The audio codec arguments are fitted to the source's sound.
    void audioFittedToTheSource_data() {
        // Each row adds at most one fitting argument. Six channels into MP3 gain -ac 2, and 44.1
        // kHz into Opus gains -ar 48000. 8 kHz into AAC is kept as it is, and rate and channels of
        // 0 count as unknown and add nothing.
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("5.1 into AVI's MP3")
            << "AVI" << 48000 << 6 << QStringList{"-c:a", "libmp3lame", "-ac", "2", "-b:a", "128k"};
        QTest::newRow("44.1 kHz into WEBM's Opus")
            << "WEBM" << 44100 << 2 << QStringList{"-c:a", "libopus", "-ar", "48000", "-b:a", "128k"};
        QTest::newRow("8 kHz into MP4's AAC kept")
            << "MP4" << 8000 << 1 << QStringList{"-c:a", "aac", "-b:a", "128k"};
        QTest::newRow("unknown source")
            << "AVI" << 0 << 0 << QStringList{"-c:a", "libmp3lame", "-b:a", "128k"};
    }
    void audioFittedToTheSource() {
        QFETCH(QString, format);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QStringList, arguments);
        VideoExportCommand::Settings settings;
        settings.inputPath = QStringLiteral("in.mp4");
        settings.outputPath = QStringLiteral("out");
        settings.formatKey = format;
        settings.trimEndMs = 2000;
        settings.sourceSampleRate = rate;
        settings.sourceChannels = channels;
        const QStringList list = VideoExportCommand::build(settings);
        // The audio codec arguments start right after the "0:a?" map value.
        const qsizetype from = list.indexOf(QStringLiteral("0:a?")) + 1;
        QCOMPARE(list.mid(from, arguments.size()), arguments);
        // Nothing may sit between the audio arguments and the final "-y out".
        QCOMPARE(list.mid(from + arguments.size()), (QStringList{"-y", "out"}));
    }

    void removingTheAudioDropsItsMapAndCodec() {
        VideoExportCommand::Settings settings;
        settings.inputPath = QStringLiteral("in.webm");
        settings.outputPath = QStringLiteral("out.webm");
        settings.formatKey = QStringLiteral("WEBM");
        settings.trimEndMs = 2000;
        settings.removeAudioTrack = true;
        const QStringList list = VideoExportCommand::build(settings);
        // With the audio removed, -an sits just before -y and the video map is the only -map left.
        QCOMPARE(list.mid(list.size() - 3), (QStringList{"-an", "-y", "out.webm"}));
        QVERIFY(!list.contains(QStringLiteral("0:a?")));
        QVERIFY(!list.contains(QStringLiteral("-c:a")));
        QCOMPARE(list.count(QStringLiteral("-map")), 1);
    }

    void theOverlayReplacesThePlainVideoMap() {
        VideoExportCommand::Settings settings;
        settings.inputPath = QStringLiteral("in.mp4");
        settings.outputPath = QStringLiteral("out.mp4");
        settings.formatKey = QStringLiteral("MP4");
        settings.trimEndMs = 2000;
        // The mark becomes a second input, numbered 1, that the filter graph reads as [1:v].
        settings.overlay = VideoExportCommand::Overlay{QStringLiteral("/docs/watermark_1.png"), 96, 146};
        const QStringList list = VideoExportCommand::build(settings);
        // The clip() expressions keep the mark fully inside the frame, using W and H for the main
        // video size and w and h for the overlay size; max(0, ...) keeps the range valid when the
        // mark is larger than the frame. The final format=yuv420p takes over from the plain list's
        // -pix_fmt.
        const QStringList expected{
            "-i",
            "in.mp4",
            "-i",
            "/docs/watermark_1.png",
            "-filter_complex",
            "[1:v]format=rgba[wm];[0:v][wm]overlay=x='clip(96,0,max(0,W-w))':y='clip(146,0,max(0,H-h))':"
            "format=auto,format=yuv420p[vout]",
            "-map",
            "[vout]",
            "-c:v"};
        // mid(4) skips the four trim arguments, -ss, its value, -t and its value, that come before
        // the first -i.
        QCOMPARE(list.mid(4, expected.size()), expected);
        QVERIFY(!list.contains(QStringLiteral("-pix_fmt")));
    }

    // A frame of 4:3 pixels (1440x1080 shown 1920x1080): the mark drawn in square pixels is
    // narrowed to the frame's pixels first, so players stretch it back to what was drawn.
    void anOverlayIsScaledToTheFramesPixels() {
        VideoExportCommand::Settings settings;
        settings.inputPath = QStringLiteral("in.mp4");
        settings.outputPath = QStringLiteral("out.mp4");
        settings.formatKey = QStringLiteral("MP4");
        // Giving the overlay a target size of 300x200 adds scale=300:200 after the rgba conversion
        // and before the overlay.
        settings.overlay = VideoExportCommand::Overlay{QStringLiteral("/tmp/wm.png"), 30, 40, 300, 200};
        const QStringList list = VideoExportCommand::build(settings);
        QCOMPARE(
            list.at(list.indexOf(QStringLiteral("-filter_complex")) + 1),
            QStringLiteral("[1:v]format=rgba,scale=300:200[wm];[0:v][wm]overlay=x='clip(30,0,max(0,W-w))':"
                           "y='clip(40,0,max(0,H-h))':format=auto,format=yuv420p[vout]"));
    }

    void overlayPixels_data() {
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<double>("sampleAspect");
        QTest::addColumn<QSize>("pixels");
        // The width is divided by the sample aspect, so 400 / (4/3) = 300 and 300 / (3/4) = 400,
        // and the height is unchanged. An aspect of 0 counts as unknown and keeps the drawn size,
        // and an empty size stays empty.
        QTest::newRow("square") << QSize(400, 120) << 1.0 << QSize(400, 120);
        QTest::newRow("4:3 pixels") << QSize(400, 120) << 4.0 / 3 << QSize(300, 120);
        // Turned a quarter, ffmpeg's transpose leaves 3:4 pixels.
        QTest::newRow("3:4 pixels") << QSize(300, 120) << 3.0 / 4 << QSize(400, 120);
        QTest::newRow("unknown") << QSize(400, 120) << 0.0 << QSize(400, 120);
        QTest::newRow("no picture") << QSize() << 4.0 / 3 << QSize();
    }
    void overlayPixels() {
        QFETCH(QSize, drawn);
        QFETCH(double, sampleAspect);
        QFETCH(QSize, pixels);
        QCOMPARE(VideoExportCommand::overlayPixels(drawn, sampleAspect), pixels);
    }

    // The box's place over the upright preview, carried onto the upright output frame and kept
    // whole inside it.
    void overlayPlacementInTheUprightFrame_data() {
        QTest::addColumn<QPointF>("previewTopLeft");
        QTest::addColumn<QSizeF>("preview");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("overlay");
        QTest::addColumn<QPoint>("place");
        // The place is scaled by frame over preview size. Here 1920 / 320 = 6, so (20, 20) becomes
        // (120, 120).
        QTest::newRow("landscape, scaled") << QPointF(20, 20) << QSizeF(320, 180) << QSize(1920, 1080)
                                           << QSize(600, 600) << QPoint(120, 120);
        // A phone clip stored 1920x1080 and turned a quarter: the preview is upright, the output
        // 1080 wide. Bottom right lands in the corner, not at 1202:891 beyond the right edge.
        QTest::newRow("portrait bottom right") << QPointF(150.5, 430) << QSizeF(270, 480) << QSize(1080, 1920)
                                               << QSize(400, 400) << QPoint(602, 1520);
        QTest::newRow("past the right and bottom edges")
            << QPointF(300, 470) << QSizeF(270, 480) << QSize(1080, 1920) << QSize(400, 400)
            << QPoint(680, 1520);
        QTest::newRow("a place worked out for the stored shape")
            << QPointF(1202, 891) << QSizeF(1920, 1080) << QSize(1080, 1920) << QSize(100, 60)
            << QPoint(676, 1584);
        QTest::newRow("left of and above the frame")
            << QPointF(-5, -1) << QSizeF(270, 480) << QSize(1080, 1920) << QSize(100, 100) << QPoint(0, 0);
        QTest::newRow("larger than the frame")
            << QPointF(10, 10) << QSizeF(90, 160) << QSize(90, 160) << QSize(120, 200) << QPoint(0, 0);
    }
    void overlayPlacementInTheUprightFrame() {
        QFETCH(QPointF, previewTopLeft);
        QFETCH(QSizeF, preview);
        QFETCH(QSize, frame);
        QFETCH(QSize, overlay);
        QFETCH(QPoint, place);
        QCOMPARE(VideoExportCommand::overlayPlacement(previewTopLeft, preview, frame, overlay), place);
    }

    void outputName() {
        // The name is "edited_", then the millisecond stamp, then the extension, dot included.
        QCOMPARE(VideoExportCommand::outputFileName(1718000000000, QStringLiteral(".webm")),
                 QStringLiteral("edited_1718000000000.webm"));
    }
};

// QTEST_GUILESS_MAIN creates only a core application, which is enough because none of these
// helpers build widgets.
QTEST_GUILESS_MAIN(TestVideoExportCommand)
#include "tst_video_export_command.moc"
