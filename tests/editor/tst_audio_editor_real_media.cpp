#include <QTemporaryDir>
#include <QTest>

#include "features/editor/presentation/pages/audio_editor_page.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_audio_preview_player.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"

// The audio editor on this machine's own player and ffprobe: every file the editor takes
// opens with its whole length, also ADTS .aac, for which the player reports no length (the
// editor then asks ffprobe instead of waiting for ever).
class AudioEditorRealMediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        Logger::setConsoleEnabled(false);
        QVERIFY(m_dir.isValid());
    }

    void opensWithTheWholeLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("adts aac") << "tone.aac" << QStringList{"-c:a", "aac"};
        QTest::newRow("m4a") << "tone.m4a" << QStringList{"-c:a", "aac"};
        QTest::newRow("mp3") << "tone.mp3" << QStringList{"-c:a", "libmp3lame"};
        QTest::newRow("ogg") << "tone.ogg" << QStringList{"-c:a", "libvorbis"};
        QTest::newRow("flac") << "tone.flac" << QStringList{};
        QTest::newRow("wav") << "tone.wav" << QStringList{};
    }
    void opensWithTheWholeLength() {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        const QString path = m_dir.path() + "/" + name;
        QStringList arguments{
            "-y", "-hide_banner", "-loglevel", "error",
            "-f", "lavfi",        "-i",        "sine=frequency=440:sample_rate=44100:duration=3"};
        arguments += codec;
        arguments << path;
        QVERIFY(MediaFixtures::run("ffmpeg", arguments));

        FFmpegSessionManager ffmpeg;
        AudioEditorServices services;
        services.ffmpeg = &ffmpeg;
        services.createPlayer = QtAudioPreviewPlayer::factory();
        auto harness = ViewHarness::shown(QSize(720, 720));
        auto* page = new AudioEditorPage(
            path, false, [](std::optional<EditorOutput>) -> QCoro::Task<> { co_return; }, {}, services);
        harness->setPage(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->isAudioInitialized(), 20000);
        QVERIFY2(qAbs(page->audioDurationMs() - 3000) <= 150,
                 qPrintable(QString::number(page->audioDurationMs())));
        QCOMPARE(page->trimEndMs(), page->audioDurationMs());
        QCOMPARE(page->trimTrack()->durationMs(), page->audioDurationMs());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(AudioEditorRealMediaTest)
#include "tst_audio_editor_real_media.moc"
