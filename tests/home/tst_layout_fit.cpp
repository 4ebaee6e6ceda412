/*
 * A Qt Test case that builds a fresh HomePageWorld for each data row through open(), steps the
 * home page through its tabs or into an editor, and calls check() after each step. check() appends
 * what LayoutFaults finds to m_faults instead of failing at once, so each row reports all of its
 * faulty screens together in one QFAIL at its end. init() empties m_faults and cleanup() destroys
 * the world, so rows share only the view set-up from initTestCase. editorsFit also installs fake
 * ffmpeg and player services around the page it opens.
 */
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/home_tab_pages.h"
#include "features/editor/data/audio_editor_services.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/pages/video_editor_services.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_media_players.h"
#include "support/fake_remote_config_service.h"
#include "support/layout_faults.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

// Opens every tab at each window width the host can open (half of the common screen widths),
// with the sidebar expanded and compact, in both themes, and fails when anything visible is
// cut off horizontally: a view beyond the edge of what clips it (a scroll area that does not
// scroll sideways, the window), or a one-line text wider than its box without an ellipsis.
// It also fails on a control the pointer can press that Tab cannot reach.
// With KLIPVANE_SCREENSHOT_DIR set, every arrangement is also written there as a PNG.

class TstLayoutFit : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    // These point into m_world and are valid only until cleanup resets it or the next open
    // replaces it.
    FakeHistoryStore* m_store = nullptr;
    ViewHarness* m_harness = nullptr;
    HomePage* m_page = nullptr;

    // Assigning m_world destroys any earlier world before the new pointers are taken.
    void open(QSize size, bool dark, bool compact) {
        m_world = std::make_unique<HomePageWorld>(
            size, HomePageWorld::sampleFolders(QStringLiteral("Travel videos from the summer")),
            HomePageWorld::sampleRecords(), dark);
        m_store = m_world->store.get();
        m_harness = m_world->harness.get();
        m_page = m_world->page;
        // The sidebar may not switch within this call, so the events are run first and
        // QTRY_COMPARE then polls until the state matches.
        m_page->setMacosSidebarCollapsed(compact);
        settle();
        QTRY_COMPARE(m_page->isSidebarCompact(), compact);
    }

    // Six rounds let events that were posted while earlier events were handled, such as a resize
    // that follows a layout request, run as well.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
        }
    }

    void check(const QString& name) {
        settle();
        // For the name "history" in row "640-compact-dark", the file written is
        // fit-history-640-compact-dark.png.
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            m_harness->window->grab().save(
                dir +
                QStringLiteral("/fit-%1-%2.png").arg(name, QString::fromLatin1(QTest::currentDataTag())));
        }
        // Only the page's own widget tree is searched, not the whole window.
        const QStringList faults = LayoutFaults::find(m_page);
        if (!faults.isEmpty()) {
            // Each fault goes on an indented line under its screen's name.
            m_faults << name + QStringLiteral(": ") + faults.join(QStringLiteral("\n  "));
        }
    }
    QStringList m_faults;

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    void init() { m_faults.clear(); }
    void cleanup() { m_world.reset(); }

    // Six widths, two sidebar states and two themes give 24 rows, tagged as in
    // "720-expanded-light".
    void everyTabFits_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        // Half of a 1280, 1366, 1440, 1600, 1920 and 2560 wide screen.
        for (int width : {640, 683, 720, 800, 960, 1280}) {
            for (bool compact : {false, true}) {
                for (bool dark : {false, true}) {
                    QTest::addRow("%d-%s-%s", width, compact ? "compact" : "expanded",
                                  dark ? "dark" : "light")
                        << width << dark << compact;
                }
            }
        }
    }
    void everyTabFits() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        open(QSize(width, 800), dark, compact);
        check(QStringLiteral("home"));

        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        check(QStringLiteral("history"));

        // waitFor returns only once the navigation task finishes, so the new tab is already laid
        // out when it is checked.
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderList));
        check(QStringLiteral("folders"));

        TestTasks::waitFor(
            m_page->requestDesktopNavigation(HomeTab::folderDownloads, m_store->folders.at(0)));
        QCOMPARE(m_page->tab(), int(HomeTab::folderDownloads));
        check(QStringLiteral("folder"));

        TestTasks::waitFor(m_page->handleGalleryToolSelected(GalleryEditorTool::all));
        QCOMPARE(m_page->tab(), int(HomeTab::galleryTools));
        check(QStringLiteral("tools"));
        // Faults from all five screens are reported together.
        if (!m_faults.isEmpty()) {
            QFAIL(qPrintable(m_faults.join(QStringLiteral("\n"))));
        }
    }

    // Both editors inside the frame, as the history's Edit opens them, at the narrow widths:
    // with the options scrolled to the top and to the bottom nothing is cut.
    void editorsFit_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("file");
        ViewRows::forEachWidthAndTheme([](int width, bool dark) {
            for (bool compact : {false, true}) {
                // One audio file name and one video file name, so each width and theme opens both
                // editors.
                for (const char* file : {"song.mp3", "clip.mp4"}) {
                    QTest::addRow("%d-%s-%s-%s", width, compact ? "compact" : "expanded",
                                  ViewRows::themeName(dark), file)
                        << width << dark << compact << QString::fromLatin1(file);
                }
            }
        });
    }
    void editorsFit() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        QFETCH(QString, file);
        FakeFFmpegRunner runner;
        VideoEditorServices video;
        video.ffmpeg = &runner;
        video.createVideoController = FakeVideoController::factory();
        video.documentsFolder = [] { return QDir::tempPath(); };
        VideoEditorServices::setCurrent(video);
        // The guard runs on every exit, including an early return from a failed QVERIFY, so later
        // rows do not inherit these services.
        const auto restore = qScopeGuard([] { VideoEditorServices::setCurrent(std::nullopt); });
        open(QSize(width, 800), dark, compact);
        AudioEditorServices audio;
        audio.ffmpeg = &runner;
        audio.createPlayer = FakeAudioPreviewPlayer::factory();
        // The lambda keeps its own copy of audio and is called only when the service is first
        // requested, which happens after the editor opens.
        sl.registerLazySingleton<AudioEditorServices>(
            [audio] { return std::make_shared<AudioEditorServices>(audio); });
        QTemporaryDir media;
        QVERIFY(media.isValid());
        const QString path = media.filePath(file);
        QFile bytes(path);
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        // The file only needs to exist with a size, because fakes stand in for probing and
        // playback.
        bytes.write(QByteArray(3'000'000, 'a'));
        bytes.close();

        m_page->openHistoryTab();
        m_page->openDesktopEditor(
            FakeHistoryStore::record(QStringLiteral("9"), DownloadStatus::completed, std::nullopt, path));
        QCOMPARE(m_page->tab(), int(HomeTab::editor));
        QWidget* editor = nullptr;
        // The double parentheses mark the assignment as intended; QTRY_VERIFY polls until an
        // editor has loaded.
        QTRY_VERIFY((editor = readyEditor()));
        // "song.mp3" becomes "song", so the screenshots are named editor-song and
        // editor-song-scrolled.
        const QString name = file.section(QLatin1Char('.'), 0, 0);
        check(QStringLiteral("editor-") + name);
        auto* options = editor->findChild<QScrollArea*>(QStringLiteral("audioEditorOptions"));
        // The video editor supplies its panel through optionsPanel(). If that panel is not a
        // QScrollArea, qobject_cast returns null and the QVERIFY below fails.
        if (auto* videoEditor = qobject_cast<VideoEditorPage*>(editor)) {
            options = qobject_cast<QScrollArea*>(videoEditor->optionsPanel());
        }
        QVERIFY(options);
        // Scrolling to the maximum brings the options at the bottom into view for the second
        // check.
        options->verticalScrollBar()->setValue(options->verticalScrollBar()->maximum());
        check(QStringLiteral("editor-") + name + QStringLiteral("-scrolled"));
        if (!m_faults.isEmpty()) {
            QFAIL(qPrintable(m_faults.join(QStringLiteral("\n"))));
        }
    }

private:
    // The editor on screen once it has loaded its medium.
    QWidget* readyEditor() const {
        // The audio editor is tried first; either editor counts only after it reports its medium
        // loaded, and until then null keeps QTRY_VERIFY polling.
        if (auto* audio = m_page->findChild<AudioEditorPage*>(); audio && audio->isAudioInitialized()) {
            return audio;
        }
        if (auto* video = m_page->findChild<VideoEditorPage*>(); video && video->isVideoInitialized()) {
            return video;
        }
        return nullptr;
    }
};

// The test class is declared in this .cpp file, so the moc output included below is needed for
// Q_OBJECT.
QTEST_MAIN(TstLayoutFit)
#include "tst_layout_fit.moc"
