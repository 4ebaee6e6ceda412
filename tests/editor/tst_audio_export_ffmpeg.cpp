/*
 * Runs real ffmpeg exports of AudioExportPlan's commands on generated fixtures and checks the
 * files that result. initTestCase writes six three-second stereo inputs into m_dir, two of them
 * with a PNG cover. Each export test copies its input into a separate temporary folder, builds the
 * target and arguments from the plan, and hands them to FFmpegStagedOutput with m_runner.
 * FFmpegStagedOutput writes the staging path and then renames it onto the final path. Two tests
 * replace the process-wide FileSystem instance with a failing or a recording one, and must set it
 * back to nullptr before any later test runs.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "features/editor/data/audio_export_files.h"
#include "features/editor/domain/audio_export_plan.h"
#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/file_system.h"
#include "platform/logging/logger.h"
#include "support/media_fixtures.h"
#include "support/recording_file_system.h"
#include "support/wait_for_task.h"

using namespace AudioExportPlan;

namespace {
// One fixture: its file name in m_dir, and the codec name the probe must report when the format is
// kept.
struct Input {
    QString name;   // file name in the fixture folder
    QString codec;  // what ffprobe calls its audio codec
};

// Built once. exportsEachInputToEachFormat_data exports every entry kept, compressed and converted
// to WAV, and exports the first entry, cover.mp3, to every other format.
const QList<Input>& inputs() {
    static const QList<Input> list{
        {"cover.mp3", "mp3"},    {"cover.m4a", "aac"},   {"plain.wav", "pcm_s16le"},
        {"plain.ogg", "vorbis"}, {"plain.flac", "flac"}, {"adts.aac", "aac"},
    };
    return list;
}

// The last step of a full disk: the rename onto the user's file fails.
class FailingRename : public LocalFileSystem {
public:
    // Every replace throws with ENOSPC, so a run gets through ffmpeg and its checks and fails only
    // at the rename onto the user's file.
    void replace(const QString&, const QString& to) override {
        throw FileSystemError(QStringLiteral("Cannot rename file to '%1'").arg(to), ENOSPC);
    }
};

// Maps a selected format key to the codec name ffprobe reports. Any key not listed, such as AAC or
// M4A, expects aac.
QString codecOf(const QString& key) {
    if (key == "MP3") {
        return "mp3";
    }
    if (key == "WAV") {
        return "pcm_s16le";
    }
    if (key == "OGG") {
        return "vorbis";
    }
    if (key == "FLAC") {
        return "flac";
    }
    return "aac";
}
}  // namespace

class AudioExportFfmpegTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run before the other tests, since every test reads its fixtures from m_dir. Each make
    // call puts the tone first, then its extra inputs and options, then -ac 2 and the output name,
    // so all six files are stereo. A failed ffmpeg run names the file in the failure message.
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        QVERIFY(m_dir.isValid());
        const QString dir = m_dir.path();
        // Three seconds of stereo tone at 44.1 kHz, and a picture for the cover art.
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3"};
        const QString picture = MediaFixtures::makeImage(dir + "/cover.png");
        QVERIFY(!picture.isEmpty());
        const auto make = [&](const QString& name, QStringList extra) {
            QStringList arguments{"-y", "-hide_banner", "-loglevel", "error"};
            arguments += tone;
            arguments += extra;
            arguments << "-ac"
                      << "2" << dir + "/" + name;
            QVERIFY2(MediaFixtures::run("ffmpeg", arguments), qPrintable(name));
        };
        // Maps the tone as the audio stream and the PNG as a video stream with the attached_pic
        // disposition, so the file carries a cover rather than a video.
        make("cover.mp3", {"-i", picture, "-map", "0:a", "-map", "1:v", "-c:v", "png", "-disposition:v",
                           "attached_pic", "-id3v2_version", "3"});
        make("cover.m4a", {"-i", picture, "-map", "0:a", "-map", "1:v", "-c:v", "png", "-disposition:v",
                           "attached_pic", "-c:a", "aac"});
        make("plain.wav", {});
        make("plain.ogg", {"-c:a", "libvorbis"});
        make("plain.flac", {});
        make("adts.aac", {"-c:a", "aac"});
        // The fixtures with cover art do carry a picture stream (a cover, not a video).
        const MediaProbe mp3 = TestTasks::waitFor(m_runner.probe(dir + "/cover.mp3"));
        QCOMPARE(mp3.attachedPictures().size(), 1);
        QVERIFY(!mp3.hasVideo());
    }

    void exportsEachInputToEachFormat_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("inputCodec");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<double>("level");
        // Every input kept, compressed and converted; one input to every format.
        for (const Input& in : inputs()) {
            QTest::addRow("%s kept", qPrintable(in.name)) << in.name << in.codec << QString() << 0.0;
            QTest::addRow("%s compressed", qPrintable(in.name)) << in.name << in.codec << QString() << 1.0;
            QTest::addRow("%s to WAV", qPrintable(in.name)) << in.name << in.codec << "WAV" << 0.0;
        }
        const Input& first = inputs().first();
        for (const char* key : {"MP3", "AAC", "OGG", "FLAC"}) {
            QTest::addRow("%s to %s", qPrintable(first.name), key) << first.name << first.codec << key << 0.0;
        }
        // A compressed conversion from raw ADTS into Ogg. At level 0.6 the rate stays 44100,
        // because only WAV and FLAC lower it below.
        QTest::addRow("adts.aac to OGG compressed") << "adts.aac"
                                                    << "aac"
                                                    << "OGG" << 0.6;
    }
    void exportsEachInputToEachFormat() {
        QFETCH(QString, input);
        QFETCH(QString, inputCodec);
        QFETCH(QString, selected);
        QFETCH(double, level);
        ExportSettings settings;
        settings.filePath = m_dir.path() + "/" + input;
        settings.trimStartMs = 500;
        settings.trimEndMs = 2500;
        // Detected from the fixture's name before filePath moves to the copy. Both files have the
        // same name, so the detected format is the same.
        settings.currentFormat = detectCurrentFormat(settings.filePath);
        if (!selected.isEmpty()) {
            settings.selectedFormat = selected;
        }
        settings.compressionLevel = level;
        // The edit works on a copy, as the editor works on the record's own file.
        QTemporaryDir work;
        settings.filePath = work.path() + "/" + input;
        QVERIFY(QFile::copy(m_dir.path() + "/" + input, settings.filePath));
        const ExportTarget t = target(settings);
        FFmpegStagedOutput output(t.finalPath, t.workPath, &m_runner);
        FFmpegEditShape shape;
        shape.startMs = settings.trimStartMs;
        shape.endMs = settings.trimEndMs;
        const FFmpegOutputResult result = TestTasks::waitFor(
            output.run(buildArguments(settings, t), expectEditOutput(m_runner, settings.filePath, shape)));
        QVERIFY2(result.isCommitted(), qPrintable(result.reason.right(600)));
        QVERIFY(!QFile::exists(t.workPath));
        QVERIFY(result.probe);
        QVERIFY2(qAbs(result.probe->durationMs - 2000) <= 150,
                 qPrintable(QString::number(result.probe->durationMs)));

        const MediaProbe probe = TestTasks::waitFor(m_runner.probe(t.finalPath));
        // Without the input's reading the command keeps no cover picture, and no video stream.
        QVERIFY(!probe.hasVideo());
        QVERIFY(probe.attachedPictures().isEmpty());
        const auto audio = probe.firstStream(MediaStreamKind::Audio);
        QVERIFY(audio);
        const QString expectedCodec = selected.isEmpty() ? inputCodec : codecOf(selected);
        QCOMPARE(audio->codecName, expectedCodec);
        const bool compressed = isCompressionOn(level);
        // Compression writes mono; without it the fixture's stereo is kept.
        QCOMPARE(audio->channels, compressed ? 1 : 2);
        const QString outputKey = selected.isEmpty() ? settings.currentFormat : selected;
        // Compressed WAV and FLAC lower the rate in step with the level. WAV at 1.0 gives 44100 -
        // 28100 = 16000, and FLAC at 1.0 gives 44100 - 22050 = 22050. Every other case keeps
        // 44100.
        int rate = 44100;
        if (compressed && outputKey == "WAV") {
            rate = qRound(44100 - 28100 * level);
        } else if (compressed && outputKey == "FLAC") {
            rate = qRound(44100 - 22050 * level);
        }
        QCOMPARE(audio->sampleRate, rate);
        // The trimmed length, in the header too (a FLAC copy would keep the old one).
        QVERIFY2(qAbs(probe.durationMs - 2000) <= 150, qPrintable(QString::number(probe.durationMs)));
    }

    // The user's file is replaced in one rename, only by a proven output; a rename that
    // fails (a full disk on the last step) leaves it as it was and nothing beside it.
    void replacesTheFileOnlyWhenComplete() {
        QTemporaryDir dest;
        // The final name contains quotes and an apostrophe, which reach ffmpeg as one argument. It
        // already holds old bytes, which must be kept or replaced whole.
        const QString finalPath = dest.path() + "/My \"song\" it's.mp3";
        QVERIFY(QFile::copy(m_dir.path() + "/plain.wav", dest.path() + "/input.wav"));
        writeFile(finalPath, "old bytes");
        ExportSettings settings;
        settings.filePath = dest.path() + "/input.wav";
        settings.trimEndMs = 3000;
        settings.currentFormat = "WAV";
        settings.selectedFormat = "MP3";
        ExportTarget t = target(settings);
        t.finalPath = finalPath;
        // Moves the target into dest, so the staging file is written beside finalPath there.
        t.workPath = FFmpegStagedOutput::stagingPathFor(finalPath, t.extension);

        FFmpegOutputExpectation audio;
        audio.audio = true;
        // Installed process-wide. The inner braces destroy the staged output before the real file
        // system is restored.
        FileSystem::setInstance(std::make_shared<FailingRename>());
        {
            FFmpegStagedOutput output(t.finalPath, t.workPath, &m_runner);
            const FFmpegOutputResult failed =
                TestTasks::waitFor(output.run(buildArguments(settings, t), audio));
            QVERIFY(!failed.isCommitted());
            // The ENOSPC error number from the failed rename becomes the message shown to the
            // user.
            QCOMPARE(failed.userMessage(), QString("No space left on device"));
        }
        FileSystem::setInstance(nullptr);
        QCOMPARE(readFile(finalPath), QByteArray("old bytes"));
        // Only input.wav and the old final file remain: the failed run removed its staging file,
        // hidden or not.
        QCOMPARE(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // With the real file system, the same commands now commit over the old bytes, and the
        // folder still holds exactly two files.
        FFmpegStagedOutput output(t.finalPath, t.workPath, &m_runner);
        QVERIFY(TestTasks::waitFor(output.run(buildArguments(settings, t), audio)).isCommitted());
        QVERIFY(TestTasks::waitFor(m_runner.probe(finalPath)).hasAudio());
        QCOMPARE(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A proven output is on the disk, and so is its folder, before the rename, and the renamed
    // file and its folder again after it: whether it replaces a file or takes a new name ("*" is
    // the folder). The run first makes its staging file anew.
    void flushesBeforeReplacingAFile_data() {
        QTest::addColumn<bool>("targetThere");
        QTest::addColumn<QStringList>("steps");
        // The expected file-system calls in order, by file name. The staging name is song +
        // .klipvane-partial + .mp3. The same list holds whether or not song.mp3 already exists.
        const QStringList steps{"remove song.klipvane-partial.mp3",
                                "flush song.klipvane-partial.mp3",
                                "flush folder *",
                                "replace song.mp3",
                                "flush song.mp3",
                                "flush folder *"};
        QTest::newRow("a new name") << false << steps;
        QTest::newRow("over a file") << true << steps;
    }
    void flushesBeforeReplacingAFile() {
        QFETCH(bool, targetThere);
        QFETCH(QStringList, steps);
        QTemporaryDir dest;
        const QString finalPath = dest.path() + "/song.mp3";
        QVERIFY(QFile::copy(m_dir.path() + "/plain.wav", dest.path() + "/input.wav"));
        if (targetThere) {
            writeFile(finalPath, "old bytes");
        }
        ExportSettings settings;
        settings.filePath = dest.path() + "/input.wav";
        settings.trimEndMs = 3000;
        settings.currentFormat = "WAV";
        settings.selectedFormat = "MP3";
        ExportTarget t = target(settings);
        t.finalPath = finalPath;
        t.workPath = FFmpegStagedOutput::stagingPathFor(finalPath, t.extension);
        FFmpegOutputExpectation audio;
        audio.audio = true;
        // Records every file-system call the staged output makes, in order, so they can be
        // compared with steps.
        const auto recording = std::make_shared<RecordingFileSystem>();
        FileSystem::setInstance(recording);
        FFmpegOutputResult result;
        {
            FFmpegStagedOutput output(t.finalPath, t.workPath, &m_runner);
            result = TestTasks::waitFor(output.run(buildArguments(settings, t), audio));
        }
        FileSystem::setInstance(nullptr);
        QVERIFY2(result.isCommitted(), qPrintable(result.reason));
        // replaceInStrings swaps each * for the temporary folder's own name, which is how the
        // recording names folders.
        QCOMPARE(recording->steps(), steps.replaceInStrings("*", QDir(dest.path()).dirName()));
        QVERIFY(TestTasks::waitFor(m_runner.probe(finalPath)).hasAudio());
    }

    void deletesOnlyWhatExists() {
        // An empty path and a missing file both finish without error; only the file that exists is
        // removed.
        TestTasks::waitFor(AudioExportFiles::deleteFileIfExists(QString()));
        TestTasks::waitFor(AudioExportFiles::deleteFileIfExists(m_dir.path() + "/nothing-here"));
        const QString path = m_dir.path() + "/delete-me";
        writeFile(path, "x");
        TestTasks::waitFor(AudioExportFiles::deleteFileIfExists(path));
        QVERIFY(!QFile::exists(path));
    }

private:
    // Creates the file or truncates it, then writes the bytes.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Returns the whole file, or an empty array when the file cannot be opened.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Runs every probe and export in this class. It is declared after m_dir, so it is destroyed
    // before m_dir.
    FFmpegSessionManager m_runner;
};

QTEST_GUILESS_MAIN(AudioExportFfmpegTest)
#include "tst_audio_export_ffmpeg.moc"
