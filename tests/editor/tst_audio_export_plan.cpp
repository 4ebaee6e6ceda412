#include <QTest>

#include "features/editor/domain/audio_export_plan.h"
#include "platform/core/app_exception.h"

using namespace AudioExportPlan;

class AudioExportPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    void detectsFormat() {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(detectCurrentFormat(path), format);
    }

    void params_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("params");
        QTest::newRow("mp3 0.5") << "MP3" << true << 0.5 << "-acodec libmp3lame -b:a 152k -ac 1";
        QTest::newRow("mp3 1") << "MP3" << true << 1.0 << "-acodec libmp3lame -b:a 48k -ac 1";
        QTest::newRow("wav 0.5") << "WAV" << true << 0.5 << "-acodec pcm_s16le -ar 30050 -ac 1";
        QTest::newRow("flac 1") << "FLAC" << true << 1.0
                                << "-acodec flac -compression_level 12 -ar 22050 -ac 1";
        QTest::newRow("ogg 1") << "OGG" << true << 1.0 << "-acodec libvorbis -b:a 48k -ac 1";
        QTest::newRow("m4a 1") << "M4A" << true << 1.0 << "-acodec aac -b:a 56k -ac 1";
        QTest::newRow("level clamped") << "MP3" << true << 3.0 << "-acodec libmp3lame -b:a 48k -ac 1";
        QTest::newRow("unknown compressed") << "XYZ" << true << 0.0 << "-acodec aac -b:a 256k -ac 1";
        QTest::newRow("unknown plain") << "XYZ" << false << 0.0 << "-acodec aac -ab 256k";
        QTest::newRow("wav plain") << "WAV" << false << 0.7 << "-acodec pcm_s16le";
        QTest::newRow("mp3 plain") << "MP3" << false << 0.0 << "-acodec libmp3lame -ab 320k";
    }
    void params() {
        QFETCH(QString, key);
        QFETCH(bool, compress);
        QFETCH(double, level);
        QFETCH(QString, params);
        QCOMPARE(buildAudioParams(key, compress, level), params);
    }

    void shortestDecimal_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "0.0";
        QTest::newRow("half") << 12500LL << "12.5";
        QTest::newRow("whole") << 65000LL << "65.0";
        QTest::newRow("one ms") << 3001LL << "3.001";
        QTest::newRow("long") << 100000000LL << "100000.0";
    }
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
        QTest::newRow("compressed keeps format")
            << "/m/song.mp3" << 0LL << 2000LL << "" << 0.5
            << QStringList{"-y",   "-i",  "/m/song.mp3", "-ss",        "0.0",
                           "-t",   "2.0", "-acodec",     "libmp3lame", "-b:a",
                           "152k", "-ac", "1",           "-vn",        "/m/song" + work + ".mp3"};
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
        const ExportTarget t = target(settings);
        QCOMPARE(buildArguments(settings, t), expected);
    }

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
        settings.currentFormat = "AAC";
        settings.selectedFormat = "M4A";
        t = target(settings);
        QVERIFY(t.formatChange);
        QCOMPARE(t.finalPath, QString("/m/a.m4a"));

        // A .aac file kept as AAC is written back over itself.
        settings.filePath = "/m/a.aac";
        settings.selectedFormat.reset();
        t = target(settings);
        QVERIFY(!t.formatChange);
        QCOMPARE(t.finalPath, QString("/m/a.aac"));
        QCOMPARE(t.extension, QString(".m4a"));
        QCOMPARE(t.workPath, QString("/m/a.klipvane-partial.m4a"));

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
        QTest::addColumn<qint64>("estimate");  // -1: none
        QTest::addColumn<QString>("savings");
        QTest::newRow("no size yet") << 0LL << 10000LL << 10000LL << 0.0 << -1LL << "";
        QTest::newRow("no duration") << 1000LL << 0LL << 0LL << 0.0 << -1LL << "";
        QTest::newRow("whole, off") << 10000000LL << 10000LL << 10000LL << 0.0 << 10000000LL << "(0%)";
        QTest::newRow("half, off") << 10000000LL << 10000LL << 5000LL << 0.0 << 5000000LL << "(0%)";
        QTest::newRow("level 0.001 is off") << 1000LL << 10000LL << 10000LL << 0.001 << 1000LL << "(0%)";
        QTest::newRow("level 1") << 10000000LL << 10000LL << 10000LL << 1.0 << 2800000LL << "(-72%)";
        QTest::newRow("half at level 0.5") << 10000000LL << 10000LL << 5000LL << 0.5 << 3200000LL << "(-36%)";
        QTest::newRow("at least one byte") << 1LL << 10000LL << 10000LL << 1.0 << 1LL << "(0%)";
    }
    void estimates() {
        QFETCH(qint64, input);
        QFETCH(qint64, duration);
        QFETCH(qint64, selected);
        QFETCH(double, level);
        QFETCH(qint64, estimate);
        QFETCH(QString, savings);
        const auto result = estimateOutputBytes(input, duration, selected, level);
        QCOMPARE(result.value_or(-1), estimate);
        QCOMPARE(savingsLabel(input, duration, selected, level), savings);
    }

    void successOutcomes() {
        // Trimming alone is no saving: half kept, output half the size.
        SuccessOutcome o = successOutcome(true, 1000, 500, 5000, 10000);
        QCOMPARE(o.kind, SuccessKind::notReduced);
        o = successOutcome(true, 1000, 300, 5000, 10000);
        QCOMPARE(o.kind, SuccessKind::compressed);
        QCOMPARE(o.savedBytes, 200);
        o = successOutcome(false, 1000, 300, 5000, 10000);
        QCOMPARE(o.kind, SuccessKind::saved);
        o = successOutcome(true, 1000, 300, 5000, 0);
        QCOMPARE(o.kind, SuccessKind::saved);
    }
};

QTEST_GUILESS_MAIN(AudioExportPlanTest)
#include "tst_audio_export_plan.moc"
