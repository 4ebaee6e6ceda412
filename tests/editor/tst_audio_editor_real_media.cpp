#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "features/editor/presentation/pages/audio_editor_page.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_audio_preview_player.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"

// The audio editor on this machine's own player and ffprobe: every file the editor takes
// opens with its whole length, also ADTS .aac, for which the player reports no length (the
// editor then asks ffprobe instead of waiting for ever); one neither can read says so.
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

    // 20 kB of noise under an MP3's name: neither the player nor ffmpeg reads it. The page
    // says so where the progress stood, with the way back, which Tab reaches and Enter takes;
    // the editor closes without an output and the file stays as it was, alone in its folder.
    void aFileThatCannotBeReadSaysSoWithAWayBack() {
        const QString folder = m_dir.path() + "/unreadable";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/noise.mp3";
        QByteArray noise(20 * 1024, Qt::Uninitialized);
        QRandomGenerator random(66);
        for (char& byte : noise) {
            byte = char(random.bounded(256));
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(noise), noise.size());
        }
        QVERIFY2(!MediaFixtures::probe(path).contains("duration="), "ffprobe reads the noise");

        FFmpegSessionManager ffmpeg;
        AudioEditorServices services;
        services.ffmpeg = &ffmpeg;
        services.createPlayer = QtAudioPreviewPlayer::factory();
        auto harness = ViewHarness::shown(QSize(720, 720));
        QList<std::optional<EditorOutput>> closes;
        auto* page = new AudioEditorPage(
            path, false,
            [&closes](std::optional<EditorOutput> output) -> QCoro::Task<> {
                closes.append(std::move(output));
                co_return;
            },
            {}, services);
        harness->setPage(page);
        QWidget* back = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((back = page->findChild<QWidget*>("loadFailureBack")) && back->isVisible(),
                                 30000);
        QVERIFY(!page->isAudioInitialized());
        auto* message = page->findChild<AppText*>("loadFailureMessage");
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QString("This audio file can't be opened."));
        for (auto* progress : page->findChildren<CircularProgress*>()) {
            QVERIFY(!progress->isVisible());
        }
        // The keyboard alone: Tab to the way back, Enter.
        harness->window->activateWindow();
        page->setFocus();
        for (int i = 0; i < 20 && QApplication::focusWidget() != back; ++i) {
            QWidget* focused =
                QApplication::focusWidget() ? QApplication::focusWidget() : harness->window.get();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), back);
        QTest::keyClick(back, Qt::Key_Return);
        QTRY_COMPARE(closes.size(), 1);
        QVERIFY(!closes.first());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), noise);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"noise.mp3"});
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(AudioEditorRealMediaTest)
#include "tst_audio_editor_real_media.moc"
