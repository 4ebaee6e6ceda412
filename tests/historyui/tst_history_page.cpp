/*
 * Qt Test suite for the history page as a whole. It covers the spinner during a full load, the
 * empty state after a failed read, folder chips filtering the records, the layout chosen for each
 * width, grid geometry, and the folder delete, rename, create and options flows. It also covers
 * the empty state's colours and language, and a retried download's progress run against a local
 * HTTP server. init() builds a fresh world, cubit and 1000×800 window for each test. makePage()
 * puts a page on the overlay host and counts every cubit state change into m_states. loadedPage()
 * also waits for the cubit's first load, so records and folders are on screen before a test looks.
 */
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_folder_chip.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_buttons.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "support/fake_local_notifications.h"
#include "support/fake_media_players.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/test_http_server.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

using namespace UiTestKit;
using Kind = HistoryLayoutChoice::Kind;

// Lets the layout kind travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(HistoryLayoutChoice::Kind)

class HistoryPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_cubit = std::make_unique<HistoryCubit>();
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(1000, 800));
    }
    void cleanup() {
        m_window.reset();
        m_cubit.reset();
        m_world.reset();
    }

    // The load is started but not awaited, so the loading state, visible spinner and hidden chip
    // strip are seen mid-load. After the wait, the strip shows and the one stored record has a
    // card.
    void spinnerOnlyDuringAFullLoad() {
        m_world->addRecord(QStringLiteral("1"), 1);
        HistoryPage* page = makePage(false);
        auto load = m_cubit->loadDownloads();
        QVERIFY(m_cubit->state().isLoading);
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("historySpinner"))->isVisible());
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("historyChipStrip"))->isVisible());
        TestTasks::waitFor(std::move(load));
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("historyChipStrip"))->isVisible());
        QCOMPARE(page->recordsView()->cards().size(), 1);
    }

    // A history that could not be read says so where the records would be, instead of
    // claiming there are none; a read that delivers takes that back, whatever it holds.
    void aFailedReadSaysSo() {
        HistoryPage* page = makePage(false);
        const auto empty = [page] {
            return page->findChild<HistoryEmptyState*>(QStringLiteral("historyEmptyState"));
        };
        const auto& l10n = AppLocalizations::of();
        // failNextRead makes only the next read fail. waitFor rethrows the load's AppException,
        // and the page then shows the damaged-history title with the generic error text, with the
        // spinner hidden.
        m_world->downloads->failNextRead();
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(m_cubit->loadDownloads()));
        QCoreApplication::processEvents();
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("historySpinner"))->isVisible());
        QVERIFY(empty()->isVisible());
        QCOMPARE(empty()->title(), l10n.historyDamagedTitle());
        QCOMPARE(empty()->subtitle(), l10n.errorGeneric());

        // A successful read with no records replaces the failure texts with the ordinary
        // empty-history texts.
        TestTasks::waitFor(m_cubit->loadDownloads());
        QCoreApplication::processEvents();
        QVERIFY(empty()->isVisible());
        QCOMPARE(empty()->title(), l10n.historyEmptyTitle());
        QCOMPARE(empty()->subtitle(), l10n.historyEmptySubtitle());

        // Once read, a failing reload keeps the lists and says nothing of a failed read.
        m_world->addRecord(QStringLiteral("1"), 1);
        TestTasks::waitFor(m_cubit->loadDownloads());
        m_world->downloads->failNextRead();
        // The failed reload still throws, but loadFailed stays false and the records view keeps
        // its one record.
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(m_cubit->loadDownloads()));
        QVERIFY(!m_cubit->state().loadFailed);
        QCoreApplication::processEvents();
        QVERIFY(page->recordsView()->isVisible());
        QCOMPARE(page->recordsView()->recordCount(), 1);
    }

    // Visible chips read, in order, "All", the folder, a chip with an empty label and "Manage".
    // Selecting Music, which holds no records, shows the empty state and marks its chip. "All"
    // brings the records view back.
    void chipsFilterAndEmptyFolder() {
        m_world->addRecord(QStringLiteral("1"), 1);
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryPage* page = loadedPage(false);
        QStringList labels;
        for (auto* chip : page->findChildren<HistoryFolderChip*>()) {
            if (chip->isVisible()) {
                labels.append(chip->label());
            }
        }
        QCOMPARE(labels, (QStringList{"All", "Music", "", "Manage"}));
        click(chip(page, QStringLiteral("historyChip_") + music.id));
        QCOMPARE(m_cubit->state().selectedFolderId, std::optional<QString>(music.id));
        QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("historyEmptyState"))->isVisible());
        QVERIFY(chip(page, QStringLiteral("historyChip_") + music.id)->isSelected());
        click(chip(page, QStringLiteral("historyChipAll")));
        QTRY_VERIFY(page->recordsView()->isVisible());
    }

    // Boundaries: an expanded page switches from a one-column list with 56 px thumbnails to a row
    // grid at 860 px, and has three columns by 1300. A collapsed page switches to masonry at 526
    // px and has three columns by 780. Every multi-column row uses 50 px thumbnails.
    void layoutByWidth_data() {
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<int>("width");
        QTest::addColumn<HistoryLayoutChoice::Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("thumbnail");
        QTest::newRow("859") << false << 859 << Kind::List << 1 << 56;
        QTest::newRow("860") << false << 860 << Kind::RowGrid << 2 << 50;
        QTest::newRow("1300") << false << 1300 << Kind::RowGrid << 3 << 50;
        QTest::newRow("collapsed 525") << true << 525 << Kind::List << 1 << 56;
        QTest::newRow("collapsed 526") << true << 526 << Kind::Masonry << 2 << 50;
        QTest::newRow("collapsed 780") << true << 780 << Kind::Masonry << 3 << 50;
    }
    // The window is resized before the page is built, so the first layout already uses the width.
    // Cards must also be no wider than 1180 − 32 = 1148 px.
    void layoutByWidth() {
        QFETCH(bool, collapsed);
        QFETCH(int, width);
        QFETCH(HistoryLayoutChoice::Kind, kind);
        QFETCH(int, columns);
        QFETCH(int, thumbnail);
        m_world->addRecord(QStringLiteral("1"), 1);
        m_window->window->resize(width, 700);
        HistoryPage* page = loadedPage(collapsed);
        QCOMPARE(page->recordsView()->layoutChoice().kind, kind);
        QCOMPARE(page->recordsView()->layoutChoice().columns, columns);
        QCOMPARE(page->recordsView()->cards().first()->params().thumbnailSize, thumbnail);
        QVERIFY(page->recordsView()->cards().first()->width() <= 1180 - 32);
    }

    // Seven cards in three columns make rows of 0–2, 3–5 and 6. Card 6 therefore shares card 0's
    // column, x and width, sits below card 3, and adjacent columns are one card width plus a 14 px
    // gap apart.
    void sevenRecordsInThreeColumns() {
        for (int i = 0; i < 7; ++i) {
            m_world->addRecord(QString::number(i + 1), i);
        }
        m_window->window->resize(1300, 900);
        HistoryPage* page = loadedPage(false);
        const QList<HistoryItem*> cards = page->recordsView()->cards();
        QCOMPARE(cards.size(), 7);
        QCOMPARE(cards[6]->width(), cards[0]->width());
        QCOMPARE(cards[6]->x(), cards[0]->x());
        QVERIFY(cards[6]->y() > cards[3]->y());
        QCOMPARE(cards[1]->x() - cards[0]->x(), cards[0]->width() + 14);
    }

    // The confirmation button is found by its "Delete" label, and the last match wins. Deleting
    // the selected folder must empty the folder list, clear the selection to none, and mark the
    // All chip selected.
    void deletingTheSelectedFolderSelectsAll() {
        m_world->addRecord(QStringLiteral("1"), 1);
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryPage* page = loadedPage(false);
        m_cubit->selectFolder(music.id);
        page->confirmDeleteFolder(music);
        QTRY_VERIFY(m_window->host->topRoute());
        AppButton* deleteButton = nullptr;
        for (AppButton* button : m_window->host->topRoute()->content()->findChildren<AppButton*>()) {
            if (button->label() == QStringLiteral("Delete")) {
                deleteButton = button;
            }
        }
        QVERIFY(deleteButton);
        click(deleteButton);
        QTRY_VERIFY(m_cubit->state().folders.isEmpty());
        QCOMPARE(m_cubit->state().selectedFolderId, std::nullopt);
        QTRY_VERIFY(chip(page, QStringLiteral("historyChipAll"))->isSelected());
    }

    // m_states counts cubit state changes since makePage. Entering the current name padded with
    // spaces must close the dialog without a single new state, and the stored name stays "Music".
    // The 50 ms wait lets any late update show up.
    void renameToTheSameNameCallsNothing() {
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryPage* page = loadedPage(false);
        const int statesBefore = m_states;
        page->showRenameFolderDialog(music);
        auto* field = m_window->window->findChild<QLineEdit*>(QStringLiteral("folderNameField"));
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("Music"));
        field->setText(QStringLiteral("  Music  "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(m_window->host->routes().isEmpty() || !m_window->host->topRoute()->isShown());
        QTest::qWait(50);
        QCOMPARE(m_states, statesBefore);
        QCOMPARE(m_world->storedFolders().first().name, QStringLiteral("Music"));
    }

    // The typed name is stored trimmed as "Trips", and creating it does not select the new folder.
    void createFromThePlusChip() {
        HistoryPage* page = loadedPage(false);
        click(chip(page, QStringLiteral("historyChipCreate")));
        auto* field = m_window->window->findChild<QLineEdit*>(QStringLiteral("folderNameField"));
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral(" Trips "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(m_cubit->state().folders.size(), 1);
        QCOMPARE(m_cubit->state().folders.first().name, QStringLiteral("Trips"));
        QCOMPARE(m_cubit->state().selectedFolderId, std::nullopt);
    }

    // Rename in the primary text colour, Delete (icon and label) in coral; Escape closes
    // the sheet as a barrier click does.
    void folderOptionsShowDeleteInCoral_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The theme is set before the page exists, so the sheet is built in it. Label colours are read
    // from the palette's WindowText role and icon colours from IconView. A single Escape on the
    // Delete tile must close the route at once, without a QTRY.
    void folderOptionsShowDeleteInCoral() {
        QFETCH(bool, dark);
        ThemeScope::set(m_window->window.get(), dark ? AppTheme::dark() : AppTheme::light());
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        HistoryPage* page = loadedPage(false);
        page->showFolderOptions(music);
        QTRY_VERIFY(m_window->host->topRoute());
        QWidget* sheet = m_window->host->topRoute()->content();
        auto* rename = sheet->findChild<AppListTile*>(QStringLiteral("folderOption_rename"));
        auto* remove = sheet->findChild<AppListTile*>(QStringLiteral("folderOption_delete"));
        QVERIFY(rename && remove);
        const auto ink = [](QWidget* tile) {
            auto* label = tile->findChild<QLabel*>();
            return label->palette().color(QPalette::WindowText);
        };
        const auto iconInk = [](QWidget* tile) { return tile->findChild<IconView*>()->color(); };
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        QCOMPARE(ink(rename), surfaces.textPrimary);
        QCOMPARE(ink(remove), QColor::fromRgba(AppPalette::coral));
        QCOMPARE(iconInk(remove), QColor::fromRgba(AppPalette::coral));
        QCOMPARE(rename->title(), QStringLiteral("Rename"));
        QCOMPARE(remove->title(), QStringLiteral("Delete"));
        OverlayRoute* route = m_window->host->topRoute();
        QTest::keyClick(remove, Qt::Key_Escape);
        QVERIFY(!m_window->host->isShown(route));
    }

    // The empty history: icon and texts in the secondary colour, texts that follow a
    // language switch without a rebuild.
    void emptyStateIsSecondaryAndFollowsTheLanguage() {
        HistoryPage* page = loadedPage(false);
        auto* empty = page->findChild<HistoryEmptyState*>(QStringLiteral("historyEmptyState"));
        QVERIFY(empty);
        QTRY_VERIFY(empty->isVisible());
        const QColor secondary = AppSurfaces::light().textSecondary;
        QCOMPARE(empty->findChild<IconView*>()->color(), secondary);
        for (QLabel* label : empty->findChildren<QLabel*>()) {
            QCOMPARE(label->palette().color(QPalette::WindowText), secondary);
        }
        QCOMPARE(empty->title(), QStringLiteral("No downloads yet"));
        // As the root view does on a switch: the catalogue, then a language change event.
        const auto switchTo = [this](const QString& code) {
            LocaleController::instance().setLocale(code);
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(m_window->window.get(), &change);
        };
        switchTo(QStringLiteral("de"));
        const QString german = empty->title();
        switchTo(QStringLiteral("en"));
        QVERIFY(german != QStringLiteral("No downloads yet") && !german.isEmpty());
        QCOMPARE(empty->title(), QStringLiteral("No downloads yet"));
    }

    // A retried download's card starts from nothing: after Retry its bar is empty and then
    // rises with the new run, never showing the figure the failed run had reached.
    void aRetriedCardStartsFromNothing() {
        // The server sends a 2,000,000-byte body at 300,000 bytes per second and stalls after
        // 600,000 bytes, so the new run cannot finish while the test watches it.
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpResponse slow;
        slow.body = QByteArray(2'000'000, 'k');
        slow.bytesPerSecond = 300'000;
        slow.stallAfterBytes = 600'000;
        server.routeResponse("GET", "/media/again.mp4", slow);
        AppConfig::setBaseUrl(server.url("/api/"));
        NotificationService::setInstance(
            std::make_shared<NotificationService>(std::make_shared<FakeLocalNotifications>()));
        auto engine = std::make_shared<FfmpegDownloadEngine>();
        FfmpegDownloadService::setInstance(engine);
        // The guard runs on every return, including one after a failed check. It cancels "r",
        // waits until the engine has no running downloads, then clears the notification service
        // and the base URL.
        const auto stop = qScopeGuard([engine] {
            TestTasks::waitFor(engine->cancelDownload(QStringLiteral("r")));
            QTRY_VERIFY(engine->runningDownloadIds().isEmpty());
            NotificationService::setInstance(nullptr);
            AppConfig::reset();
        });
        // A download that failed at 30 %.
        m_world->addRecord(QStringLiteral("r"), 1, DownloadStatus::failed);
        DownloadHistoryChanges failedRun;
        failedRun.url = server.url("/media/again.mp4");
        failedRun.format = QStringLiteral("Best Quality");
        failedRun.progress = 30;
        // The stored record is given the failed run's 30 % progress and the server's media URL, so
        // Retry downloads from this server.
        TestTasks::waitFor(m_world->downloads->updateFields(QStringLiteral("r"), failedRun));

        HistoryPage* page = loadedPage(false);
        // listenToProgress feeds the engine's progress into the cubit, and the recorder keeps
        // every state emitted from here on, so every figure the new run reports can be inspected.
        m_cubit->listenToProgress();
        StateRecorder recorder(*m_cubit);
        const auto shownIn = [page](const QString& name) -> QWidget* {
            HistoryItem* card = page->recordsView()->card(QStringLiteral("r"));
            if (!card) {
                return nullptr;
            }
            for (QWidget* widget : card->findChildren<QWidget*>(name)) {
                if (widget->isVisible()) {
                    return widget;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY(shownIn(QStringLiteral("historyRetryButton")));
        click(shownIn(QStringLiteral("historyRetryButton")));
        QTRY_VERIFY(shownIn(QStringLiteral("historyProgressBar")));
        auto* bar = static_cast<HistoryProgressBar*>(shownIn(QStringLiteral("historyProgressBar")));
        // Right after Retry, the bar must read exactly 0 instead of the failed run's 0.3.
        QCOMPARE(bar->fraction(), 0.0);
        // Screenshots at two widths in each theme, after which the light theme is restored for the
        // remaining checks.
        for (const bool dark : {false, true}) {
            for (const int width : {640, 960}) {
                m_window->window->resize(width, 720);
                m_window->useTheme(dark);
                m_window->shot(QStringLiteral("history-retried-card-%1-%2.png")
                                   .arg(width)
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
        m_window->useTheme(false);

        // The new run's own figures follow.
        const auto progressOfR = [&recorder] {
            QList<qint64> figures;
            for (const HistoryState& state : recorder.states) {
                for (const DownloadHistoryModel& record : state.downloads) {
                    if (record.id == QStringLiteral("r") && record.status == DownloadStatus::downloading) {
                        figures << record.progress;
                    }
                }
            }
            return figures;
        };
        // Waits up to 20 s for the new run to reach at least 5. The figures must then start at 0,
        // never decrease and never equal the old 30, with the joined list printed on failure.
        QTRY_VERIFY_WITH_TIMEOUT(!progressOfR().isEmpty() && progressOfR().last() >= 5, 20000);
        const QList<qint64> figures = progressOfR();
        QStringList described;
        for (qint64 figure : figures) {
            described << QString::number(figure);
        }
        QCOMPARE(figures.first(), 0);
        QVERIFY2(std::is_sorted(figures.begin(), figures.end()), qPrintable(described.join(' ')));
        QVERIFY2(!figures.contains(30), qPrintable(described.join(' ')));
        const auto barNow = [&shownIn] {
            auto* shown = static_cast<HistoryProgressBar*>(shownIn(QStringLiteral("historyProgressBar")));
            return shown ? shown->fraction() : -1.0;
        };
        // The live bar must have risen above 0 but stay below the failed run's 0.3.
        QTRY_VERIFY(barNow() > 0);
        QVERIFY(barNow() < 0.3);
    }

private:
    // The page takes the collapsed flag and becomes the overlay host's page. The connection
    // increments m_states on every cubit state change from now on.
    HistoryPage* makePage(bool collapsed) {
        auto* page = new HistoryPage(collapsed, {}, {});
        m_window->host->setPage(page);
        page->show();
        connect(m_cubit.get(), &HistoryCubit::stateChanged, this, [this] { ++m_states; });
        return page;
    }
    // Waits for the cubit's load and then runs the event loop once, so records and chips are shown
    // before returning.
    HistoryPage* loadedPage(bool collapsed) {
        HistoryPage* page = makePage(collapsed);
        TestTasks::waitFor(m_cubit->loadDownloads());
        QCoreApplication::processEvents();
        return page;
    }
    // Returns the visible chip of that name, since earlier chips may still exist hidden, or
    // nullptr when none is visible.
    static HistoryFolderChip* chip(HistoryPage* page, const QString& name) {
        QCoreApplication::processEvents();  // rebuilt chips show queued
        for (auto* c : page->findChildren<HistoryFolderChip*>(name)) {
            if (c->isVisible()) {
                return c;
            }
        }
        return nullptr;
    }

    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;
    // Never reset between tests, so tests only compare it against a count taken earlier.
    int m_states = 0;
};

QTEST_MAIN(HistoryPageTest)
#include "tst_history_page.moc"
