/*
 * Checks AudioExportPlan's functions without running ffmpeg: format detection from a path, codec
 * options for each format and level, seconds text, full argument lists with and without a probed
 * source, final and staging paths, size estimates with their savings label, and the kind of
 * success to report. Each data function builds rows. Each test copies its row into an
 * ExportSettings, detects currentFormat from the path, and sets selectedFormat only when the row
 * names one. It then compares the plan's answer with the expected text or list.
 */
#include <QTest>

#include "features/editor/domain/audio_export_plan.h"
#include "platform/core/app_exception.h"

using namespace AudioExportPlan;

// Needs no event loop or window, hence QTEST_GUILESS_MAIN at the end of the file.
class AudioExportPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the last extension decides, in any letter case. A .m4a file reads as AAC. Any other
    // extension, or none, falls back to MP3. In /m.d/file the dot belongs to the folder, so the
    // file has no extension.
    void detectsFormat_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::newRow("aac") << "/m/song.aac"
                             << "AAC";
        QTest::newRow("m4a is AAC, never M4A") << "/m/song.m4a"
                                               << "AAC";
        QTest::newRow("upper case") << "/m/SONG.MP3"
                                    << "MP3";
        QTest::newRow("wav") << "/m/a.b.wav"
                             << "WAV";
        QTest::newRow("ogg") << "/m/x.ogg"
                             << "OGG";
        QTest::newRow("flac") << "/m/x.Flac"
                              << "FLAC";
        QTest::newRow("other") << "/m/x.opus"
                               << "MP3";
        QTest::newRow("no extension") << "/m.d/file"
                                      << "MP3";
    }
    // Each row's path goes through detectCurrentFormat alone.
    void detectsFormat() {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(detectCurrentFormat(path), format);
    }

    // Rows give a format key, whether compression is on, the level, and the exact option text
    // expected.
    void params_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("params");
        // Compressed output is always mono (-ac 1) and uses -b:a for codecs with a bit rate.
        // Uncompressed output uses -ab at a fixed bit rate, or no bit rate for PCM. MP3 drops from
        // 152k at level 0.5 to 48k at level 1.
        QTest::newRow("mp3 0.5") << "MP3" << true << 0.5 << "-acodec libmp3lame -b:a 152k -ac 1";
        QTest::newRow("mp3 1") << "MP3" << true << 1.0 << "-acodec libmp3lame -b:a 48k -ac 1";
        // WAV has no bit rate to lower, so compression lowers the sample rate instead. At 0.5 this
        // gives 30050 Hz, the figure the ffmpeg test computes as 44100 - 28100 × 0.5.
        QTest::newRow("wav 0.5") << "WAV" << true << 0.5 << "-acodec pcm_s16le -ar 30050 -ac 1";
        // FLAC at level 1 adds compression level 12 and drops to 22050 Hz.
        QTest::newRow("flac 1") << "FLAC" << true << 1.0
                                << "-acodec flac -compression_level 12 -ar 22050 -ac 1";
        QTest::newRow("ogg 1") << "OGG" << true << 1.0 << "-acodec libvorbis -b:a 48k -ac 1";
        QTest::newRow("m4a 1") << "M4A" << true << 1.0 << "-acodec aac -b:a 56k -ac 1";
        // Level 3 gives the same 48k as level 1, so levels above 1 are clamped.
        QTest::newRow("level clamped") << "MP3" << true << 3.0 << "-acodec libmp3lame -b:a 48k -ac 1";
        // An unknown key falls back to AAC. Compressed at level 0 it still gets mono and 256k.
        QTest::newRow("unknown compressed") << "XYZ" << true << 0.0 << "-acodec aac -b:a 256k -ac 1";
        QTest::newRow("unknown plain") << "XYZ" << false << 0.0 << "-acodec aac -ab 256k";
        // Without compression the level is ignored: WAV at 0.7 is plain PCM.
        QTest::newRow("wav plain") << "WAV" << false << 0.7 << "-acodec pcm_s16le";
        QTest::newRow("mp3 plain") << "MP3" << false << 0.0 << "-acodec libmp3lame -ab 320k";
    }
    // buildAudioParams returns one space-separated string, compared whole.
    void params() {
        QFETCH(QString, key);
        QFETCH(bool, compress);
        QFETCH(double, level);
        QFETCH(QString, params);
        QCOMPARE(buildAudioParams(key, compress, level), params);
    }

    // Milliseconds become seconds text with at least one decimal and no further trailing zeros.
    // 12500 gives 12.5, and 3001 keeps all three digits.
    void shortestDecimal_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "0.0";
        QTest::newRow("half") << 12500LL << "12.5";
        QTest::newRow("whole") << 65000LL << "65.0";
        QTest::newRow("one ms") << 3001LL << "3.001";
        QTest::newRow("long") << 100000000LL << "100000.0";
    }
    // Compares shortestSeconds for each row.
    void shortestDecimal() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(shortestSeconds(ms), text);
    }

    void arguments_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<double>("level");
        // Without a probed source the cut happens after -i: -ss is the start and -t is end minus
        // start, and -vn drops any picture. The staging path is the input's base name +
        // .klipvane-partial + the output extension.
        QTest::addColumn<QStringList>("expected");
        // FFmpeg writes the staging file beside the final one.
        const QString work = ".klipvane-partial";
        QTest::newRow("copy whole mp3")
            << "/m/song.mp3" << 0LL << 4000LL << "" << 0.0 << QStringList{"-y",
                                                                          "-i",
                                                                          "/m/song.mp3",
                                                                          "-ss",
                                                                          "0.0",
                                                                          "-t",
                                                                          "4.0",
                                                                          "-acodec",
                                                                          "copy",
                                                                          "-vn",
                                                                          "/m/song" + work + ".mp3"};
        // A 2500..10000 ms trim gives -ss 2.5 and -t 7.5.
        QTest::newRow("trim wav 2.5..10")
            << "/m/a.wav" << 2500LL << 10000LL << "" << 0.0 << QStringList{"-y",
                                                                           "-i",
                                                                           "/m/a.wav",
                                                                           "-ss",
                                                                           "2.5",
                                                                           "-t",
                                                                           "7.5",
                                                                           "-acodec",
                                                                           "copy",
                                                                           "-vn",
                                                                           "/m/a" + work + ".wav"};
        // The path passes as a single list element, with quotes and spaces untouched and no shell
        // quoting added.
        QTest::newRow("path with spaces and quotes")
            << "/m/My \"best\" 'mix' it's.mp3" << 0LL << 1500LL << "" << 0.0
            << QStringList{"-y",
                           "-i",
                           "/m/My \"best\" 'mix' it's.mp3",
                           "-ss",
                           "0.0",
                           "-t",
                           "1.5",
                           "-acodec",
                           "copy",
                           "-vn",
                           "/m/My \"best\" 'mix' it's" + work + ".mp3"};
        // A FLAC kept as FLAC is encoded again rather than copied, so the header records the new
        // length.
        QTest::newRow("flac kept is re-encoded")
            << "/m/x.flac" << 1000LL << 3000LL << "" << 0.0 << QStringList{"-y",
                                                                           "-i",
                                                                           "/m/x.flac",
                                                                           "-ss",
                                                                           "1.0",
                                                                           "-t",
                                                                           "2.0",
                                                                           "-acodec",
                                                                           "flac",
                                                                           "-vn",
                                                                           "/m/x" + work + ".flac"};
        // A chosen format replaces copy with that format's encoder, and the staging extension
        // follows the chosen format.
        QTest::newRow("mp3 to wav") << "/m/song.mp3" << 0LL << 2000LL << "WAV" << 0.0
                                    << QStringList{"-y",
                                                   "-i",
                                                   "/m/song.mp3",
                                                   "-ss",
                                                   "0.0",
                                                   "-t",
                                                   "2.0",
                                                   "-acodec",
                                                   "pcm_s16le",
                                                   "-vn",
                                                   "/m/song" + work + ".wav"};
        // Any compression re-encodes, even when the format stays the same.
        QTest::newRow("compressed keeps format")
            << "/m/song.mp3" << 0LL << 2000LL << "" << 0.5
            << QStringList{"-y",   "-i",  "/m/song.mp3", "-ss",        "0.0",
                           "-t",   "2.0", "-acodec",     "libmp3lame", "-b:a",
                           "152k", "-ac", "1",           "-vn",        "/m/song" + work + ".mp3"};
        // An .aac input kept as AAC is staged with the .m4a extension.
        QTest::newRow("aac kept goes to m4a")
            << "/m/a.aac" << 0LL << 2000LL << "" << 0.0 << QStringList{"-y",
                                                                       "-i",
                                                                       "/m/a.aac",
                                                                       "-ss",
                                                                       "0.0",
                                                                       "-t",
                                                                       "2.0",
                                                                       "-acodec",
                                                                       "copy",
                                                                       "-vn",
                                                                       "/m/a" + work + ".m4a"};
    }
    void arguments() {
        QFETCH(QString, path);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QString, selected);
        QFETCH(double, level);
        QFETCH(QStringList, expected);
        ExportSettings settings;
        settings.filePath = path;
        settings.trimStartMs = start;
        settings.trimEndMs = end;
        settings.currentFormat = detectCurrentFormat(path);
        if (!selected.isEmpty()) {
            settings.selectedFormat = selected;
        }
        settings.compressionLevel = level;
        // The target built from the same settings supplies the staging path that ends the list.
        const ExportTarget t = target(settings);
        QCOMPARE(buildArguments(settings, t), expected);
    }

    // With the input read: the encoder gets a rate and channels it takes, and a cover stays
    // where the output holds one (cut on the input side, where the picture survives the cut).
    void argumentsWithSource_data() {
        // When the source has a cover and the output format can hold it, the cut moves before -i.
        // Both the first audio stream and stream 1 are mapped, and the picture is copied and
        // marked attached_pic. For Ogg and WAV outputs the cut stays after -i and -vn drops the
        // picture.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QString>("expected");
        // Uncompressed Vorbis from 8 kHz mono is given -ar 44100 at 192k.
        QTest::newRow("8 kHz wav to ogg") << "/m/a.wav"
                                          << "OGG" << 0.0 << 8000 << 1 << false
                                          << "-y -i /m/a.wav -ss 1.0 -t 2.0 -acodec libvorbis -ar 44100 -ab "
                                             "192k -vn /m/a.klipvane-partial.ogg";
        // A compression never raises the rate: Vorbis takes 8 kHz mono up to 42k.
        QTest::newRow("8 kHz wav to ogg compressed")
            << "/m/a.wav"
            << "OGG" << 1.0 << 8000 << 1 << false
            << "-y -i /m/a.wav -ss 1.0 -t 2.0 -acodec libvorbis -b:a 42k -ac 1 -vn "
               "/m/a.klipvane-partial.ogg";
        // Six channels going into MP3 are reduced with -ac 2, placed before the bit rate.
        QTest::newRow("5.1 to mp3") << "/m/a.m4a"
                                    << "MP3" << 0.0 << 48000 << 6 << false
                                    << "-y -i /m/a.m4a -ss 1.0 -t 2.0 -acodec libmp3lame -ac 2 -ab 320k -vn "
                                       "/m/a.klipvane-partial.mp3";
        QTest::newRow("mp3 with cover trimmed")
            << "/m/s.mp3"
            << "" << 0.0 << 44100 << 2 << true
            << "-y -ss 1.0 -t 2.0 -i /m/s.mp3 -map 0:a:0 -map 0:1 -acodec copy -c:v copy -disposition:v "
               "attached_pic /m/s.klipvane-partial.mp3";
        // The cover survives a change to M4A, with the audio encoded as AAC at 256k.
        QTest::newRow("mp3 with cover to m4a")
            << "/m/s.mp3"
            << "M4A" << 0.0 << 44100 << 2 << true
            << "-y -ss 1.0 -t 2.0 -i /m/s.mp3 -map 0:a:0 -map 0:1 -acodec aac -ab 256k -c:v copy "
               "-disposition:v attached_pic /m/s.klipvane-partial.m4a";
        QTest::newRow("mp3 with cover to ogg drops it")
            << "/m/s.mp3"
            << "OGG" << 0.0 << 44100 << 2 << true
            << "-y -i /m/s.mp3 -ss 1.0 -t 2.0 -acodec libvorbis -ab 192k -vn /m/s.klipvane-partial.ogg";
        QTest::newRow("mp3 with cover to wav drops it")
            << "/m/s.mp3"
            << "WAV" << 0.0 << 44100 << 2 << true
            << "-y -i /m/s.mp3 -ss 1.0 -t 2.0 -acodec pcm_s16le -vn /m/s.klipvane-partial.wav";
    }
    // An Ogg source keeps its tags on its stream: another container maps them to its own, and
    // an Ogg output takes the cover comments from the ffmetadata input it is given.
    void argumentsOfAnOggSource_data() {
        // The MP3 row takes the Vorbis stream's tags with -map_metadata 0:s:a:0 and keeps picture
        // stream 1. The WAV row keeps the tags but drops the picture. In place, the audio is
        // copied and the metadata comes from the second input, the ffmetadata file at
        // coverMetadataPath.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("to mp3")
            << "MP3"
            << "-y -ss 1.0 -t 2.0 -i /m/a.ogg -map 0:a:0 -map 0:1 -acodec libmp3lame -ab 320k "
               "-map_metadata 0:s:a:0 -c:v copy -disposition:v attached_pic "
               "/m/a.klipvane-partial.mp3";
        QTest::newRow("to wav")
            << "WAV"
            << "-y -i /m/a.ogg -ss 1.0 -t 2.0 -acodec pcm_s16le -map_metadata 0:s:a:0 -vn "
               "/m/a.klipvane-partial.wav";
        QTest::newRow("in place")
            << ""
            << "-y -i /m/a.ogg -f ffmetadata -i /t/cover.meta -ss 1.0 -t 2.0 -acodec copy "
               "-map_metadata 1 -vn /m/a.klipvane-partial.ogg";
    }
    void argumentsOfAnOggSource() {
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        ExportSettings settings;
        // A probed Ogg source: a 44.1 kHz stereo Vorbis stream at index 0 and a PNG at index 1
        // flagged as an attached picture.
        settings.filePath = "/m/a.ogg";
        settings.trimStartMs = 1000;
        settings.trimEndMs = 3000;
        settings.currentFormat = detectCurrentFormat(settings.filePath);
        if (!selected.isEmpty()) {
            settings.selectedFormat = selected;
        }
        MediaProbe source;
        source.formatName = "ogg";
        source.durationMs = 4000;
        MediaStreamInfo audio;
        audio.kind = MediaStreamKind::Audio;
        audio.codecName = "vorbis";
        audio.sampleRate = 44100;
        audio.channels = 2;
        MediaStreamInfo picture;
        picture.index = 1;
        picture.kind = MediaStreamKind::Video;
        picture.codecName = "png";
        picture.attachedPicture = true;
        source.streams << audio << picture;
        settings.source = source;
        // Of this test's rows, only the in-place row's expected command uses this file.
        settings.coverMetadataPath = "/t/cover.meta";
        QCOMPARE(buildArguments(settings, target(settings)).join(' '), expected);
    }

    // The probe holds one audio stream with the row's rate and channels. When cover is set, it
    // also holds a PNG at index 1 flagged as an attached picture. The audio codec name is left
    // empty.
    void argumentsWithSource() {
        QFETCH(QString, path);
        QFETCH(QString, selected);
        QFETCH(double, level);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, cover);
        QFETCH(QString, expected);
        ExportSettings settings;
        settings.filePath = path;
        settings.trimStartMs = 1000;
        settings.trimEndMs = 3000;
        settings.currentFormat = detectCurrentFormat(path);
        if (!selected.isEmpty()) {
            settings.selectedFormat = selected;
        }
        settings.compressionLevel = level;
        MediaProbe source;
        source.durationMs = 4000;
        MediaStreamInfo audio;
        audio.kind = MediaStreamKind::Audio;
        audio.sampleRate = rate;
        audio.channels = channels;
        source.streams << audio;
        if (cover) {
            MediaStreamInfo picture;
            picture.index = 1;
            picture.kind = MediaStreamKind::Video;
            picture.codecName = "png";
            picture.attachedPicture = true;
            source.streams << picture;
        }
        settings.source = source;
        // The target comes from settings that already hold the source.
        const ExportTarget t = target(settings);
        QCOMPARE(buildArguments(settings, t).join(' '), expected);
    }

    // A format change keeps the base name, inner dots included, and swaps only the last extension.
    void targets() {
        ExportSettings settings;
        settings.filePath = "/m/My song.v2.mp3";
        settings.currentFormat = "MP3";
        settings.selectedFormat = "FLAC";
        ExportTarget t = target(settings);
        QVERIFY(t.formatChange);
        QCOMPARE(t.finalPath, QString("/m/My song.v2.flac"));
        // FFmpeg writes beside the final file, so the last step is a rename.
        QCOMPARE(t.workPath, QString("/m/My song.v2.klipvane-partial.flac"));

        // .m4a detected as AAC and converted with "M4A": same path, replaced in place.
        settings.filePath = "/m/a.m4a";
        // Choosing M4A for a .m4a file detected as AAC counts as a change, even though the path
        // stays the same.
        settings.currentFormat = "AAC";
        settings.selectedFormat = "M4A";
        t = target(settings);
        QVERIFY(t.formatChange);
        QCOMPARE(t.finalPath, QString("/m/a.m4a"));

        // A .aac file kept as AAC is written back over itself.
        settings.filePath = "/m/a.aac";
        // Resetting selectedFormat means no format is chosen, so the format stays.
        settings.selectedFormat.reset();
        t = target(settings);
        QVERIFY(!t.formatChange);
        QCOMPARE(t.finalPath, QString("/m/a.aac"));
        // The file is written with the .m4a extension while the final path keeps .aac.
        QCOMPARE(t.extension, QString(".m4a"));
        QCOMPARE(t.workPath, QString("/m/a.klipvane-partial.m4a"));

        // A current format the plan does not know throws AppException instead of producing a
        // target.
        settings.currentFormat = "XYZ";
        QVERIFY_THROWS_EXCEPTION(AppException, target(settings));
    }

    // A format change never takes a name that holds another file: the first free
    // "<base>_<n><ext>" instead. An edit in place keeps its own name.
    void targetsLeaveOtherFilesAlone_data() {
        QTest::addColumn<QString>("selected");  // empty: the format stays
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("finalPath");
        QTest::addColumn<QString>("workPath");
        // target's second argument reports whether a path is already taken. If song.flac is taken
        // the result is song_1; if song.flac and song_1 are taken it is song_2. The staging path
        // follows the chosen name. In place, the taken song.mp3 is the input itself and keeps its
        // name.
        const QString flac = "FLAC";
        QTest::newRow("free") << flac << QStringList{} << "/m/song.flac"
                              << "/m/song.klipvane-partial.flac";
        QTest::newRow("another song.flac") << flac << QStringList{"/m/song.flac"} << "/m/song_1.flac"
                                           << "/m/song_1.klipvane-partial.flac";
        QTest::newRow("two others") << flac << QStringList{"/m/song.flac", "/m/song_1.flac"}
                                    << "/m/song_2.flac"
                                    << "/m/song_2.klipvane-partial.flac";
        QTest::newRow("in place") << QString() << QStringList{"/m/song.mp3"} << "/m/song.mp3"
                                  << "/m/song.klipvane-partial.mp3";
    }
    void targetsLeaveOtherFilesAlone() {
        QFETCH(QString, selected);
        QFETCH(QStringList, taken);
        QFETCH(QString, finalPath);
        QFETCH(QString, workPath);
        ExportSettings settings;
        settings.filePath = "/m/song.mp3";
        settings.currentFormat = "MP3";
        if (!selected.isEmpty()) {
            settings.selectedFormat = selected;
        }
        // The lambda treats only the row's listed paths as taken.
        const ExportTarget t =
            target(settings, [&taken](const QString& path) { return taken.contains(path); });
        QCOMPARE(t.finalPath, finalPath);
        QCOMPARE(t.workPath, workPath);
    }

    void estimates_data() {
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<double>("level");
        // The estimate scales the input size by the kept share, selected over duration, and
        // compression shrinks it further. The savings label measures against that kept share, so
        // trimming alone reads (0%).
        QTest::addColumn<qint64>("estimate");  // -1: none
        QTest::addColumn<QString>("savings");
        // With no input size or no duration there is no estimate and the label is empty.
        QTest::newRow("no size yet") << 0LL << 10000LL << 10000LL << 0.0 << -1LL << "";
        QTest::newRow("no duration") << 1000LL << 0LL << 0LL << 0.0 << -1LL << "";
        QTest::newRow("whole, off") << 10000000LL << 10000LL << 10000LL << 0.0 << 10000000LL << "(0%)";
        QTest::newRow("half, off") << 10000000LL << 10000LL << 5000LL << 0.0 << 5000000LL << "(0%)";
        // Level 0.001 counts as compression off, the same as 0.
        QTest::newRow("level 0.001 is off") << 1000LL << 10000LL << 10000LL << 0.001 << 1000LL << "(0%)";
        // Level 1 on the whole file turns 10,000,000 into 2,800,000, which is 72% less.
        QTest::newRow("level 1") << 10000000LL << 10000LL << 10000LL << 1.0 << 2800000LL << "(-72%)";
        // Half kept is 5,000,000. At level 0.5 the estimate of 3,200,000 is 36% under that half,
        // not under the whole input.
        QTest::newRow("half at level 0.5") << 10000000LL << 10000LL << 5000LL << 0.5 << 3200000LL << "(-36%)";
        // The estimate never goes below one byte, and one byte against one byte reads (0%).
        QTest::newRow("at least one byte") << 1LL << 10000LL << 10000LL << 1.0 << 1LL << "(0%)";
    }
    void estimates() {
        QFETCH(qint64, input);
        QFETCH(qint64, duration);
        QFETCH(qint64, selected);
        QFETCH(double, level);
        QFETCH(qint64, estimate);
        QFETCH(QString, savings);
        // No estimate reads as -1 through value_or, matching the rows' -1.
        const auto result = estimateOutputBytes(input, duration, selected, level);
        QCOMPARE(result.value_or(-1), estimate);
        QCOMPARE(savingsLabel(input, duration, selected, level), savings);
    }

    // The kept share of 1000 bytes is 500, since 5000 of 10000 ms are kept. An output of 500 is
    // notReduced; an output of 300 is compressed, with 200 bytes saved.
    void successOutcomes() {
        // Trimming alone is no saving: half kept, output half the size.
        SuccessOutcome o = successOutcome(true, 1000, 500, 5000, 10000);
        QCOMPARE(o.kind, SuccessKind::notReduced);
        o = successOutcome(true, 1000, 300, 5000, 10000);
        QCOMPARE(o.kind, SuccessKind::compressed);
        QCOMPARE(o.savedBytes, 200);
        // With the first argument false, a smaller output is reported only as saved.
        o = successOutcome(false, 1000, 300, 5000, 10000);
        QCOMPARE(o.kind, SuccessKind::saved);
        // A total of 0 ms leaves no share to compare against, so the result is saved.
        o = successOutcome(true, 1000, 300, 5000, 0);
        QCOMPARE(o.kind, SuccessKind::saved);
    }
};

QTEST_GUILESS_MAIN(AudioExportPlanTest)
#include "tst_audio_export_plan.moc"
