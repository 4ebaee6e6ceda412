#include <QDir>
#include <QLabel>
#include <QTest>

#include "app/app_locale.h"
#include "app/home_tab_pages.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_trim_sheet.h"
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_folder_chip.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "support/catalogue_widths.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/layout_faults.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

// The home screen's tabs (home, history, the folder list, a folder's downloads, the gallery
// tools) and the gallery sheets as the real window opens them, in every language the app
// ships, at the narrow widths, with the sidebar expanded and compact, in both themes: nothing
// visible is cut off sideways, no one-line text is wider than its box, no wrapping text has a
// word wider than its box, no page title or All pill is elided, and whatever the pointer
// presses, Tab reaches. A language is set before the window is built, as at start-up; right to
// left languages get the mirrored window the app gives them.
// With KLIPVANE_SCREENSHOT_DIR set, every arrangement is written there as a PNG.

namespace {

const QString kVideo = QStringLiteral("/m/a long file name from a summer trip to the mountains.mp4");
const QString kSong = QStringLiteral("/m/song.flac");

}  // namespace

class TstLayoutFitLanguages : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    FakeHistoryStore* m_store = nullptr;
    ViewHarness* m_harness = nullptr;
    HomePage* m_page = nullptr;
    QStringList m_faults;

    void open(const QString& language, QSize size, bool dark, bool compact) {
        LocaleController::instance().setLocale(language);
        m_world = std::make_unique<HomePageWorld>(
            size, HomePageWorld::sampleFolders(QStringLiteral("Travel videos from the summer")),
            HomePageWorld::sampleRecords(), dark);
        m_store = m_world->store.get();
        m_harness = m_world->harness.get();
        m_harness->window->setLayoutDirection(AppLocale::directionFor(language));
        m_page = m_world->page;
        m_page->setMacosSidebarCollapsed(compact);
        settleViews(6);
        QTRY_COMPARE(m_page->isSidebarCompact(), compact);
    }

    // Looks at the whole window: a sheet sits over the page in the window's overlay host.
    void check(const QString& name) {
        settleViews(6);
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            m_harness->window->grab().save(
                dir +
                QStringLiteral("/fit-%1-%2.png").arg(QString::fromLatin1(QTest::currentDataTag()), name));
        }
        QStringList faults = LayoutFaults::find(m_harness->window.get());
        // The header's title is the page's name: shown whole, except a folder's name (the folder
        // list shows that whole).
        if (name != QStringLiteral("folder")) {
            for (const QLabel* title : m_page->findChildren<QLabel*>(QStringLiteral("headerTitle"))) {
                if (title->isVisible() && title->text() != m_page->headerTitle()) {
                    faults << QStringLiteral("the header shows \"%1\" of \"%2\"")
                                  .arg(title->text(), m_page->headerTitle());
                }
            }
        }
        // The folder strip's All pill draws its own text, and shows it whole (a folder's long
        // name may end in an ellipsis: the folder list shows it).
        for (const HistoryFolderChip* chip :
             m_harness->window->findChildren<HistoryFolderChip*>(QStringLiteral("historyChipAll"))) {
            if (chip->isVisible() && chip->shownLabel() != chip->label()) {
                faults << QStringLiteral("%1 shows \"%2\" of \"%3\"")
                              .arg(chip->objectName(), chip->shownLabel(), chip->label());
            }
        }
        if (!faults.isEmpty()) {
            m_faults << name + QStringLiteral(": ") + faults.join(QStringLiteral("\n  "));
        }
    }

    // Opens one sheet over the page, checks it, and closes it again.
    template <class Sheet>
    void checkSheet(const QString& name, QCoro::Task<std::optional<QString>> shown) {
        auto outcome = UiTestKit::captureText(std::move(shown));
        Sheet* sheet = nullptr;
        QTRY_VERIFY((sheet = m_harness->top<Sheet>()));
        if constexpr (std::is_same_v<Sheet, GalleryTrimSheet>) {
            QTRY_VERIFY(!sheet->isLoading());
        }
        check(name);
        OverlayHost::pop(sheet);
        QTRY_VERIFY(outcome->done);
    }

    static QStringList languages() {
        static const QStringList codes = [] {
            // The widest languages first, so a failure names the likeliest culprit early.
            QStringList ordered{QStringLiteral("en")};
            ordered << CatalogueWidths::widest(3);
            for (const QString& code : AppLocalizations::supportedLanguageCodes()) {
                if (!ordered.contains(code)) {
                    ordered << code;
                }
            }
            return ordered;
        }();
        return codes;
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        QStringList ranking;
        for (const CatalogueWidths::Language& language : CatalogueWidths::rank()) {
            ranking << QStringLiteral("%1 %2 (%3 widest)")
                           .arg(language.code)
                           .arg(language.totalRatio, 0, 'f', 1)
                           .arg(language.widestKeys);
        }
        qInfo("Catalogue width ranking: %s", qPrintable(ranking.join(QStringLiteral(", "))));
    }
    void init() { m_faults.clear(); }
    void cleanup() {
        m_world.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    // Every language is a real one and English is among them.
    void everyLanguageIsCovered() {
        QStringList sorted = languages();
        sorted.sort();
        QStringList supported = AppLocalizations::supportedLanguageCodes();
        supported.sort();
        QCOMPARE(sorted, supported);
        QCOMPARE(languages().first(), QStringLiteral("en"));
    }

    void everyScreenFits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        for (const QString& language : languages()) {
            ViewRows::forEachWidthAndTheme([&language](int width, bool dark) {
                for (bool compact : {false, true}) {
                    QTest::addRow("%s-%d-%s-%s", qPrintable(language), width,
                                  compact ? "compact" : "expanded", ViewRows::themeName(dark))
                        << language << width << dark << compact;
                }
            });
        }
    }
    void everyScreenFits() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        open(language, QSize(width, 800), dark, compact);
        QCOMPARE(LocaleController::instance().localeCode(), language);
        check(QStringLiteral("home"));

        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        check(QStringLiteral("history"));
        // Selecting: the header's Select All and Cancel, the bar's Move and Delete.
        m_page->historyCubit()->toggleSelectionMode();
        m_page->historyCubit()->toggleItemSelection(m_store->records.at(0).id);
        check(QStringLiteral("history-selecting"));
        m_page->historyCubit()->toggleSelectionMode();

        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderList));
        QCOMPARE(m_page->tab(), int(HomeTab::folderList));
        check(QStringLiteral("folders"));

        TestTasks::waitFor(
            m_page->requestDesktopNavigation(HomeTab::folderDownloads, m_store->folders.at(0)));
        QCOMPARE(m_page->tab(), int(HomeTab::folderDownloads));
        check(QStringLiteral("folder"));

        TestTasks::waitFor(m_page->handleGalleryToolSelected(GalleryEditorTool::all));
        QCOMPARE(m_page->tab(), int(HomeTab::galleryTools));
        check(QStringLiteral("tools"));

        FakeFFmpegRunner runner;
        // Every medium the sheets open is a two-minute video with sound.
        runner.setProbe(kVideo, FakeFFmpegRunner::videoWithSound(125'000));
        checkSheet<GalleryMediaActionSheet>(
            QStringLiteral("convert"),
            GalleryMediaActionSheet::showConvert(m_page, runner, kVideo, GalleryMediaKind::video));
        checkSheet<GalleryMediaActionSheet>(
            QStringLiteral("compress"),
            GalleryMediaActionSheet::showCompress(m_page, runner, kSong, GalleryMediaKind::audio));
        checkSheet<GalleryMediaActionSheet>(QStringLiteral("remove-audio"),
                                            GalleryMediaActionSheet::showRemoveAudio(m_page, runner, kVideo));
        checkSheet<GalleryTrimSheet>(QStringLiteral("trim"),
                                     GalleryTrimSheet::show(m_page, runner, kVideo, GalleryMediaKind::video));
        checkSheet<GalleryWatermarkSheet>(QStringLiteral("watermark"),
                                          GalleryWatermarkSheet::show(m_page, runner, kVideo));
        if (!m_faults.isEmpty()) {
            QFAIL(qPrintable(m_faults.join(QStringLiteral("\n"))));
        }
    }

    // A language chosen while the window is open, as the language sheet does: the views read
    // their texts again and arrange themselves for them.
    void languageChosenLiveFits_data() {
        QTest::addColumn<QString>("language");
        for (const QString& code : CatalogueWidths::widest(3)) {
            QTest::newRow(qPrintable(code)) << code;
        }
    }
    void languageChosenLiveFits() {
        QFETCH(QString, language);
        open(QStringLiteral("en"), QSize(640, 800), false, false);
        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::home));
        QCOMPARE(m_page->tab(), int(HomeTab::home));

        LocaleController::instance().setLocale(language);
        m_harness->window->setLayoutDirection(AppLocale::directionFor(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_harness->window.get(), &change);
        check(QStringLiteral("home-switched"));
        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        check(QStringLiteral("history-switched"));
        if (!m_faults.isEmpty()) {
            QFAIL(qPrintable(m_faults.join(QStringLiteral("\n"))));
        }
    }
};

QTEST_MAIN(TstLayoutFitLanguages)
#include "tst_layout_fit_languages.moc"
