// Parts of an input ffmpeg could not read are told by its own diagnostic lines only, never by
// text it echoes from the input (a title, a comment).
#include <QTest>

#include "platform/ffmpeg/ffmpeg_input_gaps.h"
#include "platform/ffmpeg/ffmpeg_types.h"

class InputGapsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gapLinesAreFound_data() {
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("found");  // empty: none
        // As ffmpeg 5.1 printed them for a playlist served by a local server with segments missing.
        const QString missing = QStringLiteral(
            "[hls @ 0x55d15347d1c0] Opening 'http://127.0.0.1:18765/seg_002.ts' for reading\n"
            "[http @ 0x55d15354d140] HTTP error 404 File not found\n"
            "[hls @ 0x55d15347d1c0] Failed to open segment 2 of playlist 0\n"
            "[mpegts @ 0x55d153483a40] Packet corrupt (stream = 0, dts = 304490).\n");
        QTest::newRow("segment answering 404")
            << missing << QStringLiteral("[http @ 0x55d15354d140] HTTP error 404 File not found");
        QTest::newRow("segment that could not be opened")
            << QStringLiteral("[hls @ 0x1f] Failed to open segment 7 of playlist 1\n")
            << QStringLiteral("[hls @ 0x1f] Failed to open segment 7 of playlist 1");
        QTest::newRow("first segment") << QStringLiteral(
                                              "[hls @ 0xab] Error when loading first segment "
                                              "'http://x/seg_000.ts'\nConversion failed!\n")
                                       << QStringLiteral(
                                              "[hls @ 0xab] Error when loading first segment "
                                              "'http://x/seg_000.ts'");
        QTest::newRow("playlist reload") << QStringLiteral("[hls @ 0x2] Failed to reload playlist 0\n")
                                         << QStringLiteral("[hls @ 0x2] Failed to reload playlist 0");
        QTest::newRow("key file") << QStringLiteral("[hls @ 0x2] Unable to open key file http://x/key\n")
                                  << QStringLiteral("[hls @ 0x2] Unable to open key file http://x/key");
        QTest::newRow("read cut short")
            << QStringLiteral("[https @ 0x9] Stream ends prematurely at 1000, should be 4000\n")
            << QStringLiteral("[https @ 0x9] Stream ends prematurely at 1000, should be 4000");
        QTest::newRow("whole read") << QStringLiteral(
                                           "[hls @ 0x1] Opening 'http://x/seg_001.ts' for reading\n"
                                           "[hls @ 0x1] Skip ('#EXT-X-VERSION:3')\n"
                                           "video:56kB audio:35kB subtitle:0kB\n")
                                    << QString();
        QTest::newRow("title echoed by ffmpeg")
            << QStringLiteral(
                   "Input #0, hls, from 'http://x/index.m3u8':\n  Metadata:\n"
                   "    title           : [hls @ 0x1] Failed to open segment 2 of playlist 0\n"
                   "                    : [http @ 0x2] HTTP error 404 Not Found\n")
            << QString();
        QTest::newRow("the words without ffmpeg's prefix")
            << QStringLiteral("Failed to open segment 2 of playlist 0\nHTTP error 404\n") << QString();
        QTest::newRow("another component's line")
            << QStringLiteral("[mp4 @ 0x3] Failed to open segment 2 of playlist 0\n") << QString();
    }
    void gapLinesAreFound() {
        QFETCH(QString, logs);
        QFETCH(QString, found);
        const std::optional<QString> gap = FFmpegInputGaps::firstIn(logs);
        QCOMPARE(gap.value_or(QString()), found);
    }

    void endTextNamesTheSignalOrTheCode_data() {
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<std::optional<int>>("endSignal");
        QTest::addColumn<QString>("text");
        QTest::newRow("exit 1") << std::optional<int>(1) << false << std::optional<int>() << "exit code 1";
        QTest::newRow("ours") << std::optional<int>(255) << true << std::optional<int>() << "cancelled";
        QTest::newRow("255 from outside") << std::optional<int>(255) << false << std::optional<int>(15)
                                          << "signal 15 (SIGTERM), exit code 255";
        QTest::newRow("killed") << std::optional<int>() << false << std::optional<int>(9)
                                << "signal 9 (SIGKILL)";
        QTest::newRow("unnamed signal")
            << std::optional<int>() << false << std::optional<int>(40) << "signal 40";
        QTest::newRow("no code") << std::optional<int>() << false << std::optional<int>() << "no exit code";
    }
    void endTextNamesTheSignalOrTheCode() {
        QFETCH(std::optional<int>, code);
        QFETCH(bool, cancelled);
        QFETCH(std::optional<int>, endSignal);
        QFETCH(QString, text);
        FFmpegSessionResult result;
        result.returnCode = code;
        result.cancelled = cancelled;
        result.endSignal = endSignal;
        QCOMPARE(result.endText(), text);
        // A 255 is a cancel only when this application asked for the stop.
        QCOMPARE(result.isCancel(), cancelled);
    }
};

QTEST_GUILESS_MAIN(InputGapsTest)
#include "tst_input_gaps.moc"
