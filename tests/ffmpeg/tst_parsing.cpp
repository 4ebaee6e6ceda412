/*
 * Tests how ffmpeg's text output is read. Progress blocks go through FFmpegProgressParser in
 * pieces of any size. ffprobe JSON becomes a MediaProbe. Log text is searched by
 * FFmpegStagedOutput for a write error, a full disk and the last error line, and some rows also
 * pass the file paths taken from ffmpeg's arguments. Each test slot takes its rows from the
 * matching "_data" slot through QFETCH.
 */
#include <QTest>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_progress_parser.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/ffmpeg/media_probe.h"

namespace {
// Two blocks as ffmpeg 5.1 writes them: the first before any packet (no time yet).
const QByteArray kStream =
    "frame=0\nfps=0.00\nstream_0_0_q=0.0\nbitrate=N/A\ntotal_size=48\nout_time_us=N/A\nout_time_ms=N/A\n"
    "out_time=N/A\ndup_frames=0\ndrop_frames=0\nspeed=N/A\nprogress=continue\n"
    "frame=50\nfps=49.8\nstream_0_0_q=28.0\nbitrate= 112.5kbits/s\ntotal_size=28160\nout_time_us=2002000\n"
    "out_time_ms=2002000\nout_time=00:00:02.002000\ndup_frames=0\ndrop_frames=0\nspeed=1.99x\nprogress="
    "continue\n"
    "frame=75\nfps=50.0\nstream_0_0_q=-1.0\nbitrate=N/A\ntotal_size=N/A\nout_time_us=3000000\n"
    "out_time_ms=3000000\nout_time=00:00:03.000000\ndup_frames=0\ndrop_frames=0\nspeed=N/A\nprogress=end\n";

// What ffmpeg 5.1 prints of a stream copy whose input carries tags: it echoes them, the title
// "No space left on device" and a two-line comment among them, under the input and the output.
const QString kEchoedTags = QStringLiteral(
    "Input #0, matroska,webm, from '/d/in.mkv':\n"
    "  Metadata:\n"
    "    title           : No space left on device\n"
    "    COMMENT         : Error writing trailer, server said 404\n"
    "                    : av_interleaved_write_frame(): Disk quota exceeded\n"
    "    ENCODER         : Lavf59.27.100\n"
    "  Duration: 00:00:01.00, start: 0.000000, bitrate: 48 kb/s\n"
    "  Stream #0:0: Audio: vorbis, 44100 Hz, mono, fltp\n"
    "    Metadata:\n"
    "      title           : Error muxing a packet\n"
    "Output #0, matroska, to '/d/No space left on device.klipvane-partial.mkv':\n"
    "  Metadata:\n"
    "    title           : No space left on device\n"
    "  Stream #0:0: Audio: vorbis (oV[0][0] / 0x566F), 44100 Hz, mono, fltp\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (copy)\n");
}  // namespace

class ParsingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The chunk sizes are the whole stream, one byte and 7 bytes. With 7 bytes most pieces end
    // partway through a line, so the parser has to keep partial lines between feed calls and still
    // give the same reports.
    void progressReportsSkipUnknownTimesAndSurviveAnySplit_data() {
        QTest::addColumn<int>("chunk");
        QTest::newRow("whole") << int(kStream.size());
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("odd chunks") << 7;
    }

    // Reports from every feed call are added to one list. The first block has out_time_us=N/A, so
    // it gives no report, and the test expects exactly two.
    void progressReportsSkipUnknownTimesAndSurviveAnySplit() {
        QFETCH(int, chunk);
        FFmpegProgressParser parser(42);
        QList<FFmpegStatistics> reports;
        // mid() returns a shorter piece at the end, so the last chunk may be smaller than the
        // chunk size.
        for (qsizetype at = 0; at < kStream.size(); at += chunk) {
            reports += parser.feed(kStream.mid(at, chunk));
        }
        // These values come from the second block. out_time_us 2002000 becomes 2002 ms. "
        // 112.5kbits/s" still gives 112.5 with its leading space, and "1.99x" gives 1.99.
        FFmpegStatistics running{
            .sessionId = 42, .timeMs = 2002, .size = 28160, .speed = 1.99, .frame = 50, .bitrate = 112.5};
        // progress=end sets finalReport. An N/A total_size is expected as -1, while an N/A speed
        // and an N/A bitrate are expected as 0.
        FFmpegStatistics last{.sessionId = 42,
                              .timeMs = 3000,
                              .size = -1,
                              .speed = 0,
                              .frame = 75,
                              .bitrate = 0,
                              .finalReport = true};
        // Both the order and every field must match, including the session id 42 given to the
        // parser.
        QCOMPARE(reports, (QList<FFmpegStatistics>{running, last}));
    }

    void probeJsonGivesFormatAndStreams() {
        // The "format" object has no duration, and stream durations are strings in seconds, so
        // durations have to be converted to milliseconds.
        const QByteArray json = R"({
            "streams": [
                {"index": 0, "codec_name": "h264", "codec_type": "video", "width": 1280, "height": 720,
                 "duration": "12.480000"},
                {"index": 1, "codec_name": "opus", "codec_type": "audio", "sample_rate": "48000", "channels": 2,
                 "duration": "12.501000"},
                {"index": 2, "codec_name": "ass", "codec_type": "subtitle"}
            ],
            "format": {"format_name": "matroska,webm", "size": "1048576", "bit_rate": "671088"}
        })";
        const MediaProbe probe = MediaProbe::fromJson(json);
        QCOMPARE(probe.formatName, QStringLiteral("matroska,webm"));
        QCOMPARE(probe.durationMs, 12501);  // no container duration: the longest stream's
        // size and bit_rate come as JSON strings and are expected as numbers.
        QCOMPARE(probe.size, 1048576);
        QCOMPARE(probe.bitRate, 671088);
        QCOMPARE(probe.streams.size(), 3);
        // Every field not named here keeps its default value. The stream's "12.480000" seconds is
        // expected as 12480 ms.
        QCOMPARE(probe.firstStream(MediaStreamKind::Video),
                 std::optional<MediaStreamInfo>(MediaStreamInfo{.index = 0,
                                                                .kind = MediaStreamKind::Video,
                                                                .codecName = QStringLiteral("h264"),
                                                                .width = 1280,
                                                                .height = 720,
                                                                .durationMs = 12480}));
        // sample_rate is a string in the JSON and channels is a number, and both give integers.
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->sampleRate, 48000);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->channels, 2);
        // The kind is set from codec_type, even for a stream such as this one with no duration or
        // size fields.
        QCOMPARE(probe.streams[2].kind, MediaStreamKind::Subtitle);
    }

    // Each of these rows must make fromJson throw AppException in probeJsonRejectsOtherText below.
    // One row is JSON but has no "format" object.
    void probeJsonRejectsOtherText_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("Invalid data found when processing input");
        QTest::newRow("no format") << QByteArray(R"({"streams": []})");
    }

    // Only ffmpeg's own lines are read as errors: never the tags it echoes from the media, nor
    // the names of the files and links it opens.
    void logLinesOfFFmpegItself_data() {
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("writeError");  // empty: none
        QTest::addColumn<bool>("noSpace");
        QTest::addColumn<QString>("lastError");  // empty: none
        // A muxer line with its "[name @ address]" prefix, used as the real error in several rows.
        const QString trailer = QStringLiteral(
            "[matroska @ 0x55d0] Error writing trailer of /d/out.mkv: No space left on device");
        // The error words appear only inside echoed Metadata tags and stream mapping lines, so
        // nothing is reported.
        QTest::newRow("tags echoed, nothing wrong") << kEchoedTags << "" << false << "";
        QTest::newRow("a segment named like an error")
            << "[hls @ 0x1] Opening 'http://127.0.0.1:8080/No space left on device.ts' for reading\n"
            << "" << false << "";
        // A real trailer error after the tags is the write error, means a full disk and is the
        // last error line.
        QTest::newRow("trailer error after the tags")
            << kEchoedTags + trailer + QStringLiteral("\n") << trailer << true << trailer;
        // A write error line with no prefix, between the Metadata sections of two inputs, is still
        // found after the first section's tags.
        QTest::newRow("write error between two inputs' tags")
            << QStringLiteral(
                   "  Metadata:\n    title : a\nav_interleaved_write_frame(): No space left on "
                   "device\n  Metadata:\n    title : b\n")
            << "av_interleaved_write_frame(): No space left on device" << true
            << "av_interleaved_write_frame(): No space left on device";
        // "Disk quota exceeded" counts as a full disk, the same as "No space left on device".
        QTest::newRow("quota on close")
            << kEchoedTags + QStringLiteral("Error closing file /d/out.mkv: Disk quota exceeded\n")
            << "Error closing file /d/out.mkv: Disk quota exceeded" << true
            << "Error closing file /d/out.mkv: Disk quota exceeded";
        // As ffmpeg 5.1 wrote them of what a server sent: a skipped playlist tag and links.
        QTest::newRow("skipped playlist tag naming a full disk")
            << QStringLiteral(
                   "[hls @ 0x55a4c3e0e940] Skip ('#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=35000,"
                   "URI=\"iframes/No space left on device/index.m3u8\"')\n")
            << "" << false << "";
        const QString unloaded = QStringLiteral(
            "[hls @ 0x5600] parse_playlist error Server returned 404 Not Found "
            "[http://127.0.0.1:8080/No space left on device/v1/index.m3u8]");
        // A failed playlist load is the last error, but the words inside its link make it neither
        // a write error nor a full disk.
        QTest::newRow("link in a parse_playlist error") << unloaded + u'\n' << "" << false << unloaded;
        const QString keepalive = QStringLiteral(
            "[hls @ 0x5600] keepalive request failed for 'http://127.0.0.1:8080/Disk quota "
            "exceeded/seg_001.ts' "
            "with error: 'Server returned 404 Not Found' when opening url, retrying with new connection");
        QTest::newRow("link in a keepalive line") << keepalive + u'\n' << "" << false << keepalive;
        // When an input error comes before the output's trailer error, the later trailer error is
        // the last error line.
        QTest::newRow("input's words, then the output's")
            << unloaded + QStringLiteral("\n") + trailer + u'\n' << trailer << true << trailer;
        // "Conversion failed!" comes after the real error but is not chosen; the last error line
        // is the -crf message.
        QTest::newRow("another error after the tags")
            << kEchoedTags + QStringLiteral("Invalid argument for -crf\nConversion failed!\n") << "" << false
            << "Invalid argument for -crf";
    }
    // These rows call the three functions without paths, so only the shape of each line decides
    // the result.
    void logLinesOfFFmpegItself() {
        QFETCH(QString, logs);
        QFETCH(QString, writeError);
        QFETCH(bool, noSpace);
        QFETCH(QString, lastError);
        QCOMPARE(FFmpegStagedOutput::writeErrorIn(logs).value_or(QString()), writeError);
        QCOMPARE(FFmpegStagedOutput::mentionsNoSpace(logs), noSpace);
        QCOMPARE(FFmpegStagedOutput::lastErrorLine(logs), lastError);
    }

    // A file is named after a title and ffmpeg repeats the names of its inputs and output: the
    // words inside them are never read as a write error or a full disk.
    void pathsAreNotErrorWords_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("writeError");  // empty: none
        QTest::addColumn<bool>("noSpace");
        QTest::addColumn<QString>("lastError");
        // The input and output paths hold error words; pathsIn takes them from the arguments so
        // their text is not read as an error.
        const QString input = QStringLiteral("/d/No space left on device.mp4.temp");
        const QString output = QStringLiteral("/d/No space left on device.klipvane-partial.mp4");
        const QStringList download{"-i", input, "-vf", "scale=-2:720", "-y", output};
        const QString notMedia = input + QStringLiteral(": Invalid data found when processing input");
        // The error words are only in the path, so there is no write error and no full disk. The
        // whole line is still the last error.
        QTest::newRow("input that is not media") << download << notMedia + u'\n' << "" << false << notMedia;
        const QString trailer = QStringLiteral("[mp4 @ 0x55] Error writing trailer of ") + output +
                                QStringLiteral(": No space left on device");
        // The same path followed by a real disk-full message is still reported.
        QTest::newRow("a full disk all the same") << download << trailer << trailer << true << trailer;
        const QString link = QStringLiteral("http://127.0.0.1:8080/Disk quota exceeded.m3u8");
        const QString refused = link + QStringLiteral(": Server returned 404 Not Found");
        // A link given after -i is left out in the same way as a file path.
        QTest::newRow("link named like a quota")
            << QStringList{"-protocol_whitelist", "http", "-i", link, "-c", "copy", "-y", "/d/a.mp4"}
            << refused << "" << false << refused;
        // "Permission denied" on an output named like a muxing error is the last error, but it is
        // not a write error.
        const QString denied = QStringLiteral("/d/Error muxing a packet.mp3: Permission denied");
        QTest::newRow("output named like a write error")
            << QStringList{"-i", "/d/in.mp4", "-vn", "-y", "/d/Error muxing a packet.mp3"} << denied << ""
            << false << denied;
    }
    void pathsAreNotErrorWords() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, logs);
        QFETCH(QString, writeError);
        QFETCH(bool, noSpace);
        QFETCH(QString, lastError);
        // The paths are found once and passed to the two-argument forms of all three functions.
        const QStringList paths = FFmpegStagedOutput::pathsIn(arguments);
        QCOMPARE(FFmpegStagedOutput::writeErrorIn(logs, paths).value_or(QString()), writeError);
        QCOMPARE(FFmpegStagedOutput::mentionsNoSpace(logs, paths), noSpace);
        QCOMPARE(FFmpegStagedOutput::lastErrorLine(logs, paths), lastError);
        // What an editor tells its user of a failed run.
        FFmpegOutputResult failed;
        // Only arguments, return code and logs are set. userMessage must reach the same result
        // from them, so it has to skip the paths the same way.
        failed.session.arguments = arguments;
        failed.session.returnCode = 1;
        failed.session.logs = logs;
        // A full disk gives the fixed text "No space left on device"; otherwise the message is the
        // last error line, which is empty if there is none.
        QCOMPARE(failed.userMessage(), noSpace ? QStringLiteral("No space left on device") : lastError);
    }

    // This is listed after the log tests but still gets its rows from
    // probeJsonRejectsOtherText_data, because QtTest pairs data with tests by name.
    void probeJsonRejectsOtherText() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(AppException, MediaProbe::fromJson(json));
    }
};

// This runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(ParsingTest)
#include "tst_parsing.moc"
