// Parts of an input ffmpeg could not read are told by its own diagnostic lines only, never by
// text it echoes from the input (a title, a comment). ffmpeg reads only the playlists chosen
// for it, so every failure counts.
#include <QTest>

#include "platform/ffmpeg/ffmpeg_input_gaps.h"
#include "platform/ffmpeg/ffmpeg_types.h"

// Checks FFmpegInputGaps::firstIn against logged runs, and FFmpegSessionResult's end text and
// cancel test.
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
        // Several lines tell of one missing segment; firstIn returns the earliest, the HTTP 404,
        // without its newline.
        QTest::newRow("segment answering 404")
            << missing << QStringLiteral("[http @ 0x55d15354d140] HTTP error 404 File not found");
        // A lone segment failure is enough; the prefix is returned with the line.
        QTest::newRow("segment that could not be opened")
            << QStringLiteral("[hls @ 0x1f] Failed to open segment 7 of playlist 1\n")
            << QStringLiteral("[hls @ 0x1f] Failed to open segment 7 of playlist 1");
        // "Conversion failed!" carries no bracketed prefix and is not returned; only the
        // first-segment line is.
        QTest::newRow("first segment") << QStringLiteral(
                                              "[hls @ 0xab] Error when loading first segment "
                                              "'http://x/seg_000.ts'\nConversion failed!\n")
                                       << QStringLiteral(
                                              "[hls @ 0xab] Error when loading first segment "
                                              "'http://x/seg_000.ts'");
        // Reload and key-file failures each count on their own.
        QTest::newRow("playlist reload") << QStringLiteral("[hls @ 0x2] Failed to reload playlist 0\n")
                                         << QStringLiteral("[hls @ 0x2] Failed to reload playlist 0");
        QTest::newRow("key file") << QStringLiteral("[hls @ 0x2] Unable to open key file http://x/key\n")
                                  << QStringLiteral("[hls @ 0x2] Unable to open key file http://x/key");
        // A read cut short counts under an https prefix too.
        QTest::newRow("read cut short")
            << QStringLiteral("[https @ 0x9] Stream ends prematurely at 1000, should be 4000\n")
            << QStringLiteral("[https @ 0x9] Stream ends prematurely at 1000, should be 4000");
        // Openings, a skipped tag and the closing size summary are no gap, so nothing is found and
        // the empty value is compared.
        QTest::newRow("whole read") << QStringLiteral(
                                           "[hls @ 0x1] Opening 'http://x/seg_001.ts' for reading\n"
                                           "[hls @ 0x1] Skip ('#EXT-X-VERSION:3')\n"
                                           "video:56kB audio:35kB subtitle:0kB\n")
                                    << QString();
        // The same words echoed inside indented metadata values, after "title :", do not start the
        // line and must not count.
        QTest::newRow("title echoed by ffmpeg")
            << QStringLiteral(
                   "Input #0, hls, from 'http://x/index.m3u8':\n  Metadata:\n"
                   "    title           : [hls @ 0x1] Failed to open segment 2 of playlist 0\n"
                   "                    : [http @ 0x2] HTTP error 404 Not Found\n")
            << QString();
        // As ffmpeg 5.1 printed them for a master playlist of three variants (playlists 0, 1, 2 in
        // its order) of which it copied the second: its spare variants' playlist and first segment
        // answered 404.
        const QString spareVariantsBroken = QStringLiteral(
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v2/index.m3u8' for reading\n"
            "[http @ 0x555f1a0fe940] HTTP error 404 File not found\n"
            "[hls @ 0x555f1a0f3900] parse_playlist error Server returned 404 Not Found "
            "[http://127.0.0.1:18931/v2/index.m3u8]\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v0/index.m3u8' for reading\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v1/index.m3u8' for reading\n"
            "[hls @ 0x555f1a0f3900] Empty segment [http://127.0.0.1:18931/v2/index.m3u8]\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v0/seg_000.ts' for reading\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v1/seg_000.ts' for reading\n"
            "[http @ 0x555f1a148cc0] HTTP error 404 File not found\n"
            "[hls @ 0x555f1a0f3900] Failed to open segment 0 of playlist 2\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v1/seg_001.ts' for reading\n"
            "Input #0, hls, from 'http://127.0.0.1:18931/master.m3u8':\n"
            "  Program 1 \n"
            "  Stream #0:0: Video: h264 (Constrained Baseline), yuv420p, 320x240, 25 fps, 90k tbn\n"
            "Output #0, mp4, to '/tmp/out.mp4':\n"
            "Stream mapping:\n"
            "  Stream #0:0 -> #0:0 (copy)\n"
            "  Stream #0:1 -> #0:1 (copy)\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v0/seg_002.ts' for reading\n"
            "[hls @ 0x555f1a0f3900] No longer receiving playlist 2 ('http://127.0.0.1:18931/v1/index.m3u8')\n"
            "[hls @ 0x555f1a0f3900] Opening 'http://127.0.0.1:18931/v0/seg_003.ts' for reading\n");
        // The earliest line is the 404 on v2's playlist, a variant that was not copied. Its later
        // parse_playlist error, empty segment and segment 0 failure come after it. "No longer
        // receiving" is a notice, not a failure.
        QTest::newRow("a variant's playlist and segment broken")
            << spareVariantsBroken << QStringLiteral("[http @ 0x555f1a0fe940] HTTP error 404 File not found");
        // The same master whose copied variant (playlist 1) lost its third segment; the sound came
        // from playlist 0.
        const QString copiedVariantGap = QStringLiteral(
            "Stream mapping:\n"
            "  Stream #0:2 -> #0:0 (copy)\n"
            "  Stream #0:1 -> #0:1 (copy)\n"
            "[hls @ 0x55eca266b8c0] No longer receiving playlist 2 ('http://127.0.0.1:18931/v1/index.m3u8')\n"
            "[hls @ 0x55eca266b8c0] Opening 'http://127.0.0.1:18931/v2/seg_002.ts' for reading\n"
            "[hls @ 0x55eca266b8c0] Opening 'http://127.0.0.1:18931/v0/seg_002.ts' for reading\n"
            "[http @ 0x55eca26d8a40] HTTP error 404 File not found\n"
            "[hls @ 0x55eca266b8c0] Failed to open segment 2 of playlist 1\n"
            "[hls @ 0x55eca266b8c0] Opening 'http://127.0.0.1:18931/v0/seg_003.ts' for reading\n"
            "[mpegts @ 0x55eca269f5c0] Packet corrupt (stream = 0, dts = 304490).\n");
        // Here the 404 precedes the copied playlist's segment failure, and it is the one returned;
        // the later corrupt packet does not change that.
        QTest::newRow("copied variant loses a segment")
            << copiedVariantGap << QStringLiteral("[http @ 0x55eca26d8a40] HTTP error 404 File not found");
        // Naming playlist 0 instead of 1 in the failure line changes nothing: the returned line is
        // still the earlier 404.
        QTest::newRow("variant of the copied sound loses a segment")
            << QString(copiedVariantGap)
                   .replace(QStringLiteral("of playlist 1"), QStringLiteral("of playlist 0"))
            << QStringLiteral("[http @ 0x55eca26d8a40] HTTP error 404 File not found");
        // A segment read while probing, before anything was mapped.
        QTest::newRow("segment while probing")
            << QStringLiteral(
                   "[hls @ 0x55d4743da8c0] Opening 'http://127.0.0.1:18931/v1/seg_002.ts' for reading\n"
                   "[http @ 0x55d474484100] HTTP error 404 File not found\n"
                   "[hls @ 0x55d4743da8c0] Failed to open segment 2 of playlist 2\n"
                   "[hls @ 0x55d4743da8c0] Packet corrupt (stream = 4, dts = 156890).\n"
                   "Stream mapping:\n  Stream #0:0 -> #0:0 (copy)\n"
                   "[hls @ 0x55d4743da8c0] No longer receiving playlist 2 "
                   "('http://127.0.0.1:18931/v1/index.m3u8')\n")
            << QStringLiteral("[http @ 0x55d474484100] HTTP error 404 File not found");
        // Over kept-alive connections (the test server's): the protocol opens the links itself
        // and the demuxer tries a failed one again on a new connection.
        QTest::newRow("kept-alive connections, a playlist broken")
            << QStringLiteral(
                   "[hls @ 0x555f3a9c71c0] Opening 'http://127.0.0.1:42049/hls/v0/index.m3u8' for reading\n"
                   "[http @ 0x555f3a9d2280] Opening 'http://127.0.0.1:42049/hls/v1/index.m3u8' for reading\n"
                   "[http @ 0x555f3a9d21c0] HTTP error 404 Not Found\n"
                   "[hls @ 0x555f3a9c71c0] keepalive request failed for "
                   "'http://127.0.0.1:42049/hls/v1/index.m3u8' "
                   "with error: 'Server returned 404 Not Found' when parsing playlist\n"
                   "[hls @ 0x555f3a9c71c0] Opening 'http://127.0.0.1:42049/hls/v1/index.m3u8' for reading\n"
                   "[http @ 0x555f3a9d2440] HTTP error 404 Not Found\n"
                   "[hls @ 0x555f3a9c71c0] parse_playlist error Server returned 404 Not Found "
                   "[http://127.0.0.1:42049/hls/v1/index.m3u8]\n"
                   "[hls @ 0x555f3a9c71c0] Opening 'http://127.0.0.1:42049/hls/v2/index.m3u8' for reading\n"
                   "[http @ 0x555f3aa02e40] Opening 'http://127.0.0.1:42049/hls/v0/seg_002.ts' for reading\n"
                   "[http @ 0x555f3aa422c0] Opening 'http://127.0.0.1:42049/hls/v2/seg_002.ts' for reading\n"
                   "[http @ 0x5596d9556580] HTTP error 404 Not Found\n"
                   "[hls @ 0x5596d94ae140] keepalive request failed for "
                   "'http://127.0.0.1:42049/hls/v2/seg_002.ts' "
                   "with error: 'Server returned 404 Not Found' when opening url, retrying with new "
                   "connection\n"
                   "[hls @ 0x5596d94ae140] Opening 'http://127.0.0.1:42049/hls/v2/seg_002.ts' for reading\n"
                   "[http @ 0x5596d96e7040] HTTP error 404 Not Found\n"
                   "[hls @ 0x5596d94ae140] Failed to open segment 2 of playlist 2\n"
                   "[http @ 0x555f3aa157c0] Opening 'http://127.0.0.1:42049/hls/v0/seg_003.ts' for reading\n"
                   "Stream mapping:\n"
                   "  Stream #0:0 -> #0:0 (copy)\n"
                   "[http @ 0x555f3aa02e40] Opening 'http://127.0.0.1:42049/hls/v0/seg_006.ts' for reading\n"
                   "[hls @ 0x555f3a9c71c0] No longer receiving playlist 2 "
                   "('http://127.0.0.1:42049/hls/v2/index.m3u8')\n")
            << QStringLiteral("[http @ 0x555f3a9d21c0] HTTP error 404 Not Found");
        // The http Opening line is not a gap; the premature end that follows it is.
        QTest::newRow("read cut short after an opening")
            << QStringLiteral(
                   "[http @ 0x2] Opening 'http://x/v1/seg_000.ts' for reading\n"
                   "[http @ 0x2] Stream ends prematurely at 1000, should be 4000\n"
                   "Stream mapping:\n"
                   "[hls @ 0x1] No longer receiving playlist 1 ('http://x/v1/index.m3u8')\n")
            << QStringLiteral("[http @ 0x2] Stream ends prematurely at 1000, should be 4000");
        // A 403 counts as well as a 404, and it comes before the key-file and segment lines it
        // caused.
        QTest::newRow("key refused") << QStringLiteral(
                                            "[hls @ 0x1] Opening 'http://x/v1/key' for reading\n"
                                            "[http @ 0x2] HTTP error 403 Forbidden\n"
                                            "[hls @ 0x1] Unable to open key file http://x/v1/key\n"
                                            "[hls @ 0x1] Failed to open segment 0 of playlist 1\n"
                                            "Stream mapping:\n"
                                            "[hls @ 0x1] No longer receiving playlist 1\n")
                                     << QStringLiteral("[http @ 0x2] HTTP error 403 Forbidden");
        // Every variant's playlist answered 404: nothing was mapped, the input is what failed.
        QTest::newRow("no variant could be loaded")
            << QStringLiteral(
                   "[hls @ 0x1] Opening 'http://x/v0/index.m3u8' for reading\n"
                   "[http @ 0x2] HTTP error 404 Not Found\n"
                   "[hls @ 0x1] parse_playlist error Server returned 404 Not Found [http://x/v0/index.m3u8]\n"
                   "Output file #0 does not contain any stream\n")
            << QStringLiteral("[http @ 0x2] HTTP error 404 Not Found");
        // A playlist taken up again after being left out counts again, so its later segment
        // failure is returned.
        QTest::newRow("playlist left out, then taken up again")
            << QStringLiteral(
                   "Stream mapping:\n"
                   "[hls @ 0x1] No longer receiving playlist 1 ('http://x/v1/index.m3u8')\n"
                   "[hls @ 0x1] Now receiving playlist 1, segment 4\n"
                   "[hls @ 0x1] Failed to open segment 4 of playlist 1\n")
            << QStringLiteral("[hls @ 0x1] Failed to open segment 4 of playlist 1");
        // The same words without a bracketed component prefix are not ffmpeg's diagnostics.
        QTest::newRow("the words without ffmpeg's prefix")
            << QStringLiteral("Failed to open segment 2 of playlist 0\nHTTP error 404\n") << QString();
        // Under an mp4 prefix the same words are not a gap, so the component name matters and not
        // only the bracket form.
        QTest::newRow("another component's line")
            << QStringLiteral("[mp4 @ 0x3] Failed to open segment 2 of playlist 0\n") << QString();
    }
    // value_or maps "no gap" to the empty string the rows use for none.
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
        // A plain exit names only its code.
        QTest::newRow("exit 1") << std::optional<int>(1) << false << std::optional<int>() << "exit code 1";
        // A 255 from a stop this application asked for reads only "cancelled".
        QTest::newRow("ours") << std::optional<int>(255) << true << std::optional<int>() << "cancelled";
        // The same 255 without that request names the signal first, with its name, then the code.
        QTest::newRow("255 from outside") << std::optional<int>(255) << false << std::optional<int>(15)
                                          << "signal 15 (SIGTERM), exit code 255";
        // With no exit code, only the signal and its name are given.
        QTest::newRow("killed") << std::optional<int>() << false << std::optional<int>(9)
                                << "signal 9 (SIGKILL)";
        // A signal without a known name is given by number only.
        QTest::newRow("unnamed signal")
            << std::optional<int>() << false << std::optional<int>(40) << "signal 40";
        // With neither a code nor a signal, the text says so.
        QTest::newRow("no code") << std::optional<int>() << false << std::optional<int>() << "no exit code";
    }
    // Only the code, the cancel flag and the signal are set, so the text comes from these three
    // alone.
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
