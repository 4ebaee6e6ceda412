#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "features/editor/presentation/pages/audio_editor_page.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/media_probe.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_audio_preview_player.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// The audio editor's export on media shaped like a user's own files, with this machine's
// ffmpeg and player: a mono 8 kHz WAV (which Vorbis refuses as it is), 5.1 AAC (which MP3
// cannot hold) and an MP3 with a cover picture and tags (which a trim must keep).
namespace {
struct Closed {
    bool called = false;
    std::optional<QString> path;
};

QCoro::Task<> recordClose(std::shared_ptr<Closed> closed, std::optional<EditorOutput> output) {
    closed->called = true;
    closed->path = outputPathOf(output);
    co_return;
}

// The audio editor over `input` in a shown window, with this machine's ffmpeg and player; its
// close is recorded in `closed`.
struct OpenPage {
    explicit OpenPage(const QString& input) {
        AudioEditorServices services;
        services.ffmpeg = ffmpeg.get();
        services.createPlayer = QtAudioPreviewPlayer::factory();
        harness = ViewHarness::shown(QSize(720, 720));
        page = new AudioEditorPage(
            input, false,
            [closed = closed](std::optional<EditorOutput> output) {
                return recordClose(closed, std::move(output));
            },
            {}, services);
        harness->setPage(page);
    }

    // The session goes after the window that uses it.
    std::unique_ptr<FFmpegSessionManager> ffmpeg = std::make_unique<FFmpegSessionManager>();
    std::shared_ptr<Closed> closed = std::make_shared<Closed>();
    std::unique_ptr<ViewHarness> harness;
    AudioEditorPage* page = nullptr;
};

}  // namespace

class AudioEditorSourceShapesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        Logger::setConsoleEnabled(false);
        QVERIFY(m_fixtures.isValid());
        const QString folder = m_fixtures.path();
        QVERIFY(MediaFixtures::makeUserAudio(folder, 3.0));
        QVERIFY(MediaFixtures::makeShapedAudio(folder, 3.0));
        QVERIFY(MediaFixtures::makeOrdinaryAudio(folder, 3.0));
    }

    // The files most users have shrink in place at every level the slider offers: the saving
    // is reported, and the file stays playable in its own format.
    void compressesOrdinaryFiles_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<double>("level");
        const QList<std::pair<const char*, const char*>> files{
            {"cbr128.mp3", "mp3"}, {"vbr.mp3", "mp3"}, {"aac128.m4a", "aac"}, {"vorbis128.ogg", "vorbis"}};
        for (const auto& [input, codec] : files) {
            for (const double level : {0.1, 0.55, 1.0}) {
                QTest::addRow("%s at %g", input, level) << input << codec << level;
            }
        }
    }
    void compressesOrdinaryFiles() {
        QFETCH(QString, input);
        QFETCH(QString, codec);
        QFETCH(double, level);
        auto* work = new QTemporaryDir();
        m_work.emplace_back(work);
        const QString path = work->filePath(input);
        QVERIFY(QFile::copy(m_fixtures.filePath(input), path));
        const qint64 before = QFileInfo(path).size();
        const OpenPage open(path);
        AudioEditorPage* page = open.page;
        QVERIFY(QTest::qWaitFor([page] { return page->isAudioInitialized(); }, 20000));
        page->setCompressionLevel(level);
        TestTasks::waitFor(page->exportAudio());
        QVERIFY2(open.closed->called && open.closed->path, qPrintable(open.harness->snackText()));
        QCOMPARE(*open.closed->path, path);
        QVERIFY2(
            open.harness->snackText().startsWith(QStringLiteral("Audio compressed successfully. Saved ")),
            qPrintable(open.harness->snackText()));
        const qint64 after = QFileInfo(path).size();
        QVERIFY2(after > 0 && after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        const MediaProbe probe = MediaFixtures::probeMedia(path);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, codec);
        QVERIFY2(qAbs(probe.durationMs - 3000) <= 150, qPrintable(QString::number(probe.durationMs)));
        QVERIFY(MediaFixtures::run("ffmpeg", {"-v", "error", "-xerror", "-i", path, "-f", "null", "-"}));
        QCOMPARE(QDir(work->path()).entryList(QDir::Files), QStringList{input});
    }

    // Each export ends with a file whose audio the chosen encoder took: a rate it takes
    // (the source's where it can), at most the channels it holds.
    void writesWhatTheEncoderTakes_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("8 kHz mono wav to ogg") << "mono8k.wav"
                                               << "OGG" << 0.0 << "vorbis" << 44100 << 1;
        // A compression never raises the rate: Vorbis takes 8 kHz at a lower bit rate.
        QTest::newRow("8 kHz mono wav to ogg, compressed") << "mono8k.wav"
                                                           << "OGG" << 1.0 << "vorbis" << 8000 << 1;
        QTest::newRow("8 kHz mono wav to mp3 keeps 8 kHz") << "mono8k.wav"
                                                           << "MP3" << 0.0 << "mp3" << 8000 << 1;
        QTest::newRow("5.1 aac to mp3 is stereo") << "surround.m4a"
                                                  << "MP3" << 0.0 << "mp3" << 48000 << 2;
        QTest::newRow("5.1 aac to ogg") << "surround.m4a"
                                        << "OGG" << 0.0 << "vorbis" << 48000 << 6;
        QTest::newRow("11 kHz wav compressed to flac keeps 11 kHz") << "mono11k.wav"
                                                                    << "FLAC" << 0.5 << "flac" << 11025 << 1;
        QTest::newRow("7.1 flac to ogg keeps 7.1") << "surround71.flac"
                                                   << "OGG" << 0.0 << "vorbis" << 48000 << 8;
        QTest::newRow("24-bit flac to wav keeps 24 bits") << "deep24.flac"
                                                          << "WAV" << 0.0 << "pcm_s24le" << 48000 << 2;
        QTest::newRow("alac to m4a keeps alac") << "lossless.m4a"
                                                << "M4A" << 0.0 << "alac" << 44100 << 2;
        // A conversion is judged as what was asked: an MP3 made WAV is larger, compressed or not.
        QTest::newRow("mp3 made wav, compressed") << "cover.mp3"
                                                  << "WAV" << 0.5 << "pcm_s16le" << 30050 << 1;
    }
    void writesWhatTheEncoderTakes() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(double, level);
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString output = exportThroughPage(input, format, level, 500, 2500);
        QVERIFY(!output.isEmpty());
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        const auto audio = probe.firstStream(MediaStreamKind::Audio);
        QVERIFY(audio);
        QCOMPARE(audio->codecName, codec);
        QCOMPARE(audio->sampleRate, rate);
        QCOMPARE(audio->channels, channels);
        // An 8 kHz MP3 frame lasts 72 ms, and the encoder pads a frame or two.
        QVERIFY2(qAbs(probe.durationMs - 2000) <= 200, qPrintable(QString::number(probe.durationMs)));
    }

    // The cover and the tags stay wherever the output holds them; Ogg drops the picture
    // without failing.
    void keepsTheCover_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("cover");
        QTest::newRow("trim, same format") << ""
                                           << "mp3" << true;
        QTest::newRow("to m4a") << "M4A"
                                << "aac" << true;
        QTest::newRow("to flac") << "FLAC"
                                 << "flac" << true;
        QTest::newRow("to ogg") << "OGG"
                                << "vorbis" << false;
    }
    void keepsTheCover() {
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(bool, cover);
        const QString output = exportThroughPage("cover.mp3", format, 0.0, 500, 2000);
        QVERIFY(!output.isEmpty());
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, codec);
        QVERIFY(!probe.hasVideo());
        QCOMPARE(probe.attachedPictures().size(), cover ? 1 : 0);
        if (cover) {
            QCOMPARE(probe.attachedPictures().first().codecName, QStringLiteral("png"));
        }
        QCOMPARE(MediaFixtures::tagsOf(output), QStringLiteral("TAG:artist=Someone TAG:title=Song"));
        QVERIFY2(qAbs(probe.durationMs - 1500) <= 150, qPrintable(QString::number(probe.durationMs)));
    }

    // Ogg keeps its tags and cover on the stream: another container gets the tags, and an Ogg
    // written in place keeps the cover comment.
    void keepsOggTagsAndCover_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("covers");
        QTest::newRow("vorbis trimmed in place") << "cover.ogg"
                                                 << ""
                                                 << "vorbis" << 1;
        QTest::newRow("vorbis to mp3") << "cover.ogg"
                                       << "MP3"
                                       << "mp3" << 1;
        QTest::newRow("opus to flac") << "tagged.opus.ogg"
                                      << "FLAC"
                                      << "flac" << 0;
    }
    void keepsOggTagsAndCover() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(int, covers);
        const QString output = exportThroughPage(input, format, 0.0, 500, 2000);
        QVERIFY(!output.isEmpty());
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, codec);
        QCOMPARE(probe.attachedPictures().size(), covers);
        QCOMPARE(MediaFixtures::tagsOf(output), QStringLiteral("TAG:artist=Someone TAG:title=Song"));
    }

    // A compression that cannot make the file smaller (a mono 11.025 kHz WAV kept as WAV) says so
    // and leaves the user's file as it was.
    void aCompressionThatGainsNothingLeavesTheFile() {
        QTemporaryDir work;
        const QString input = work.filePath("voice.wav");
        QVERIFY(QFile::copy(m_fixtures.filePath("mono11k.wav"), input));
        const QByteArray before = [&] {
            QFile file(input);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const OpenPage open(input);
        AudioEditorPage* page = open.page;
        QVERIFY(QTest::qWaitFor([page] { return page->isAudioInitialized(); }, 20000));
        page->setCompressionLevel(0.55);
        TestTasks::waitFor(page->exportAudio());
        QTRY_COMPARE_WITH_TIMEOUT(open.harness->snackText(),
                                  QStringLiteral("Compression applied, but this format/content could not be "
                                                 "reduced much further."),
                                  10000);
        QVERIFY(!open.closed->called);
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"voice.wav"});
    }

    // A picture without sound under an audio name: said plainly when the page reads it, and
    // the export refuses with the same words, leaving the file as it was.
    void aFileWithoutSoundIsSaidPlainly() {
        QTemporaryDir work;
        const QString input = work.filePath("picture.m4a");
        QVERIFY(!MediaFixtures::makeVideo(input, 1.0, 160, 120, false).isEmpty());
        const QByteArray before = [&] {
            QFile file(input);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const OpenPage open(input);
        AudioEditorPage* page = open.page;
        const auto& harness = open.harness;
        const auto& closed = open.closed;
        const QString message = QStringLiteral("This file holds no audio, so it cannot be edited as audio.");
        QTRY_COMPARE_WITH_TIMEOUT(harness->snackText(), message, 10000);
        TestTasks::waitFor(page->exportAudio());
        QCOMPARE(harness->snackText(), message);
        QVERIFY(!closed->called);
        QFile file(input);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"picture.m4a"});
    }

private:
    // Copies a fixture into a folder of its own, exports it through the page (format change
    // when `format` is given) and answers the output's path; empty after a failure.
    QString exportThroughPage(const QString& fixture, const QString& format, double level, qint64 startMs,
                              qint64 endMs) {
        auto* work = new QTemporaryDir();
        m_work.emplace_back(work);
        const QString input = work->filePath(fixture);
        if (!QFile::copy(m_fixtures.filePath(fixture), input)) {
            return {};
        }
        const OpenPage open(input);
        AudioEditorPage* page = open.page;
        const auto& harness = open.harness;
        const auto& closed = open.closed;
        if (!QTest::qWaitFor([page] { return page->isAudioInitialized(); }, 20000)) {
            qWarning("the page did not load the input");
            return {};
        }
        if (!format.isEmpty()) {
            page->selectFormat(format);
        }
        page->setCompressionLevel(level);
        page->setTrimRange(startMs, endMs);
        TestTasks::waitFor(page->exportAudio());
        QTest::qWaitFor([closed] { return closed->called; }, 5000);
        if (!closed->path) {
            qWarning("no output: %s", qPrintable(harness->snackText()));
            return {};
        }
        return *closed->path;
    }

    QTemporaryDir m_fixtures;
    std::vector<std::unique_ptr<QTemporaryDir>> m_work;
};

QTEST_MAIN(AudioEditorSourceShapesTest)
#include "tst_audio_editor_source_shapes.moc"
