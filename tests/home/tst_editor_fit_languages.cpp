#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_locale.h"
#include "features/editor/data/audio_editor_services.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/pages/video_editor_services.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/di/sl.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "support/catalogue_widths.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_media_players.h"
#include "support/layout_faults.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

// Both editors as the history's Edit opens them inside the home frame, in every language of
// the catalogue, at the narrow window widths, with the sidebar expanded and compact, in both
// themes: nothing may be cut (a view beyond what clips it, a one-line text wider than its box)
// and every control the pointer can press stays reachable by Tab. The options are checked
// scrolled to the top and to the bottom, and at 640 px with an export running too. With
// KLIPVANE_SCREENSHOT_DIR set, each arrangement is also written there as a PNG.

class TstEditorFitLanguages : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    QStringList m_faults;
    FakeFFmpegRunner m_runner;
    QTemporaryDir m_media;

    // A medium of `file`'s kind that the fake players open.
    QString mediumPath(const QString& file) {
        const QString path = m_media.filePath(file);
        if (!QFile::exists(path)) {
            QFile bytes(path);
            if (bytes.open(QIODevice::WriteOnly)) {
                bytes.write(QByteArray(3'000'000, 'a'));
            }
        }
        return path;
    }

    // The editor on screen once it has loaded its medium.
    QWidget* readyEditor() const {
        HomePage* page = m_world->page;
        if (auto* audio = page->findChild<AudioEditorPage*>(); audio && audio->isAudioInitialized()) {
            return audio;
        }
        if (auto* video = page->findChild<VideoEditorPage*>(); video && video->isVideoInitialized()) {
            return video;
        }
        return nullptr;
    }

    // The editor's own arrangement, and the editor within the window. The frame around it (the
    // sidebar, the header) is judged by the home screens' fit tests.
    void check(QWidget* editor, const QString& name) {
        settleViews(6);
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            m_world->harness->window->grab().save(dir + QStringLiteral("/editor-fit-%1.png").arg(name));
        }
        QStringList faults = LayoutFaults::find(editor->parentWidget());
        QWidget* window = editor->window();
        const int left = editor->mapTo(window, QPoint(0, 0)).x();
        if (left < 0 || left + editor->width() > window->width()) {
            faults << QStringLiteral("the editor spans %1..%2 in a window of width %3")
                          .arg(left)
                          .arg(left + editor->width())
                          .arg(window->width());
        }
        if (!faults.isEmpty()) {
            m_faults << name + QStringLiteral(": ") + faults.join(QStringLiteral("\n  "));
        }
    }

    // Tab from the window's start, round the whole focus chain: every control of the editor
    // the pointer can press (it shows the hand) or that takes Tab is reached on the way.
    void checkTabReach(QWidget* editor, const QString& name) {
        QWidget* window = editor->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QList<QWidget*> controls;
        for (QWidget* w : editor->findChildren<QWidget*>()) {
            const bool pressable =
                w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
            if (w->isVisibleTo(window) && w->isEnabled() &&
                (pressable || (w->focusPolicy() & Qt::TabFocus))) {
                controls << w;
            }
        }
        QSet<QWidget*> reached;
        window->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 400 && reached.size() < controls.size(); ++i) {
            QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : window;
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QWidget* now = QApplication::focusWidget(); now && controls.contains(now)) {
                reached.insert(now);
            }
        }
        for (QWidget* w : std::as_const(controls)) {
            if (!reached.contains(w)) {
                m_faults << QStringLiteral("%1: Tab never reaches %2#%3")
                                .arg(name, QString::fromLatin1(w->metaObject()->className()),
                                     w->objectName());
            }
        }
    }

    // Opens the editor of `file` in a new home frame and checks it at both ends of its options.
    void openAndCheck(const QString& code, int width, bool compact, bool dark, const QString& file) {
        m_world = std::make_unique<HomePageWorld>(
            QSize(width, 800), HomePageWorld::sampleFolders(QStringLiteral("Travel videos from the summer")),
            HomePageWorld::sampleRecords(), dark);
        // The world resets the locator: the audio editor's services go in after it.
        AudioEditorServices audio;
        audio.ffmpeg = &m_runner;
        audio.createPlayer = FakeAudioPreviewPlayer::factory();
        sl.registerLazySingleton<AudioEditorServices>(
            [audio] { return std::make_shared<AudioEditorServices>(audio); });
        // As the app turns the window for a right-to-left language.
        m_world->harness->window->setLayoutDirection(AppLocale::directionFor(code));
        HomePage* page = m_world->page;
        page->setMacosSidebarCollapsed(compact);
        settleViews(6);
        QTRY_COMPARE(page->isSidebarCompact(), compact);
        page->openHistoryTab();
        page->openDesktopEditor(FakeHistoryStore::record(QStringLiteral("9"), DownloadStatus::completed,
                                                         std::nullopt, mediumPath(file)));
        QWidget* editor = nullptr;
        QTRY_VERIFY((editor = readyEditor()));
        const QString name = QStringLiteral("%1-%2-%3-%4-%5")
                                 .arg(file.section(QLatin1Char('.'), 0, 0), code)
                                 .arg(width)
                                 .arg(compact ? QStringLiteral("compact") : QStringLiteral("expanded"),
                                      QString::fromLatin1(ViewRows::themeName(dark)));
        check(editor, name);
        // Once per language and sidebar, at the narrowest width: Tab, and the bar mid-export.
        if (width == ViewRows::widths().first() && !dark) {
            checkTabReach(editor, name);
            checkWhileExporting(editor, name);
        }
        auto* options = editor->findChild<QScrollArea*>(QStringLiteral("audioEditorOptions"));
        if (auto* video = qobject_cast<VideoEditorPage*>(editor)) {
            options = qobject_cast<QScrollArea*>(video->optionsPanel());
        }
        QVERIFY(options);
        options->verticalScrollBar()->setValue(options->verticalScrollBar()->maximum());
        check(editor, name + QStringLiteral("-scrolled"));
    }

    // With an export running, the action bar reads "Stop" and "Exporting" with a spinner.
    void checkWhileExporting(QWidget* editor, const QString& name) {
        m_runner.enqueue({.returnCode = 0, .holdUntilReleased = true});
        auto* audio = qobject_cast<AudioEditorPage*>(editor);
        auto* video = qobject_cast<VideoEditorPage*>(editor);
        if (audio) {
            spawn(audio->exportAudio());
        } else {
            spawn(video->exportVideo());
        }
        QTRY_VERIFY(audio ? audio->isExporting() : video->isExporting());
        QTRY_COMPARE(m_runner.runningIds().size(), 1);
        check(editor, name + QStringLiteral("-exporting"));
        m_runner.cancelAll();
        QTRY_VERIFY(!(audio ? audio->isExporting() : video->isExporting()));
    }

private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        QVERIFY(m_media.isValid());
        QStringList ranking;
        for (const CatalogueWidths::Language& language : CatalogueWidths::rank()) {
            ranking << QStringLiteral("%1 %2 (widest for %3 texts)")
                           .arg(language.code)
                           .arg(language.totalRatio, 0, 'f', 1)
                           .arg(language.widestKeys);
        }
        qInfo("Languages by the width of their texts: %s", qPrintable(ranking.join(QStringLiteral(", "))));

        VideoEditorServices video;
        video.ffmpeg = &m_runner;
        video.createVideoController = FakeVideoController::factory();
        video.documentsFolder = [] { return QDir::tempPath(); };
        VideoEditorServices::setCurrent(video);
    }
    void cleanupTestCase() {
        VideoEditorServices::setCurrent(std::nullopt);
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }
    void init() { m_faults.clear(); }
    void cleanup() { m_world.reset(); }

    void editorsFitInEveryLanguage_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : AppLocalizations::supportedLanguageCodes()) {
            QTest::newRow(qPrintable(code)) << code;
        }
    }
    void editorsFitInEveryLanguage() {
        QFETCH(QString, code);
        LocaleController::instance().setLocale(code);
        const auto english =
            qScopeGuard([] { LocaleController::instance().setLocale(QStringLiteral("en")); });
        ViewRows::forEachWidthAndTheme([&](int width, bool dark) {
            for (bool compact : {false, true}) {
                for (const QString& file : {QStringLiteral("song.mp3"), QStringLiteral("clip.mp4")}) {
                    openAndCheck(code, width, compact, dark, file);
                    if (QTest::currentTestFailed()) {
                        return;
                    }
                }
            }
        });
        if (!m_faults.isEmpty()) {
            QFAIL(qPrintable(m_faults.join(QStringLiteral("\n"))));
        }
    }
};

QTEST_MAIN(TstEditorFitLanguages)
#include "tst_editor_fit_languages.moc"
