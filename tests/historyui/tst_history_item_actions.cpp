/*
 * Qt Test suite that builds a single HistoryItem card from a record and checks two things: which
 * action buttons it shows, and what each button does. The visibility checks cover each download
 * status, file extension, file presence and selection mode. The action checks cover lazily created
 * preview players, the edit callback or toast, long presses and taps against the cubit's selection
 * state, retry and cancel reaching the engine, share requests, the move-to-folder sheet and the
 * delete dialog. init() gives every test a fresh world, fake share service, cubit and shown
 * window, and cleanup() releases them in reverse order. Buttons are found by object name through
 * shown(), which returns only visible widgets, and shownElements() turns the visible set into one
 * string so a whole row of buttons is compared at once.
 */
#include <QFile>
#include <QLabel>
#include <QTest>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_actions.h"
#include "features/history/presentation/widgets/move_to_folder_sheet.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "support/fake_http_transport.h"
#include "support/fake_media_players.h"
#include "support/fake_share_service.h"
#include "support/history_views.h"
#include "support/history_world.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

using namespace UiTestKit;

// Lets QTest data columns and QFETCH carry DownloadStatus values.
Q_DECLARE_METATYPE(DownloadStatus)

namespace {
// The card's buttons by short name.
const QList<QPair<QString, QString>> kElements = {
    {"edit", "historyEditChip"},        {"deleteButton", "historyDeleteButton"},
    {"missing", "historyMissingBadge"}, {"preview", "historyPreviewChip"},
    {"move", "historyMoveChip"},        {"share", "historyShareChip"},
    {"delete", "historyDeleteChip"},    {"cancel", "historyCancelChip"},
};

// The newest build's widget of that name (older builds wait hidden for deletion).
QWidget* shown(QWidget* root, const QString& name) {
    // findChildren searches the whole subtree, and isVisible() needs every ancestor shown too.
    // Returns nullptr when no widget of that name is visible, including when the card itself is
    // hidden.
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Gives a string such as "edit missing move share delete", or an empty string when nothing is
// visible; that empty string compares equal to the null QString the selection rows expect.
QString shownElements(HistoryItem* card) {
    QStringList names;
    for (const auto& [shortName, objectName] : kElements) {
        if (shown(card, objectName)) {
            names << shortName;
        }
    }
    return names.join(u' ');
}
}  // namespace

class HistoryItemActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fake media players stay installed for the whole run and are only reset once, in
    // cleanupTestCase().
    void initTestCase() {
        UiTestKit::init();
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    // The fake share service becomes the process-wide instance before the cubit and window exist,
    // so every share a card requests in this test lands in m_share.
    void init() {
        m_world = std::make_unique<HistoryWorld>();
        m_share = std::make_shared<FakeShareService>();
        ShareService::setInstance(m_share);
        m_cubit = std::make_unique<HistoryCubit>();
        m_window = HistoryViews::shownWith(m_cubit.get(), QSize(900, 700));
    }
    // Reverses init(). The manual clock is switched off first so it cannot leak into the next
    // test. The window goes before the cubit it was shown with. The global share instance is
    // cleared before our own pointer to the fake is dropped.
    void cleanup() {
        useManualClock(false);
        m_window.reset();
        m_cubit.reset();
        ShareService::setInstance(nullptr);
        m_share.reset();
        m_world.reset();
    }

    // Builds the full visibility table. Completed records vary by extension and presence. Every
    // other status expects the same buttons for all three extensions and both presences, so for
    // them the file plays no part. The table has 6 + 5×3×2 = 36 rows, each doubled for selection
    // mode, giving 72 data rows.
    void visibility_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("expected");
        struct Row {
            DownloadStatus status;
            const char* extension;
            bool present;
            const char* expected;
        };
        const QList<Row> rows = {
            {DownloadStatus::completed, "mp4", true, "edit preview move share delete"},
            {DownloadStatus::completed, "mp4", false, "edit missing move share delete"},
            {DownloadStatus::completed, "mp3", true, "edit preview move share delete"},
            {DownloadStatus::completed, "mp3", false, "edit missing move share delete"},
            {DownloadStatus::completed, "pdf", true, "move share delete"},
            {DownloadStatus::completed, "pdf", false, "missing move share delete"},
        };
        // Failed and canceled records expect the separate "deleteButton" instead of the "delete"
        // chip, and only downloading records add "cancel".
        const QList<QPair<DownloadStatus, const char*>> others = {
            {DownloadStatus::pending, "delete"},        {DownloadStatus::downloading, "delete cancel"},
            {DownloadStatus::paused, "delete"},         {DownloadStatus::failed, "deleteButton"},
            {DownloadStatus::canceled, "deleteButton"},
        };
        QList<Row> all = rows;
        for (const auto& [status, expected] : others) {
            for (const char* extension : {"mp4", "mp3", "pdf"}) {
                all.append({status, extension, true, expected});
                all.append({status, extension, false, expected});
            }
        }
        for (const Row& row : all) {
            for (const bool selection : {false, true}) {
                // The row name joins the status's integer value, the extension, "present" or
                // "missing", and a "-selecting" suffix, so each of the 72 rows gets a distinct
                // name.
                const QString name = QStringLiteral("%1-%2-%3%4")
                                         .arg(int(row.status))
                                         .arg(QLatin1String(row.extension))
                                         .arg(row.present ? "present" : "missing")
                                         .arg(selection ? "-selecting" : "");
                // In selection mode none of the card's buttons shows.
                QTest::newRow(qPrintable(name))
                    << row.status << QString::fromLatin1(row.extension) << row.present << selection
                    << (selection ? QString() : QString(row.expected));
            }
        }
    }
    // QTRY_COMPARE waits out the card's asynchronous file check. The second, plain comparison
    // after 20 ms makes sure no late answer changes the buttons once they have settled.
    void visibility() {
        QFETCH(DownloadStatus, status);
        QFETCH(QString, extension);
        QFETCH(bool, present);
        QFETCH(bool, selection);
        QFETCH(QString, expected);
        DownloadHistoryModel r = record(QStringLiteral("v"), status, extension, present);
        HistoryItem* card = makeCard(r, selection);
        QTRY_COMPARE(shownElements(card), expected);
        // Let any late answer (file check, video set-up) arrive, then look again.
        QTest::qWait(20);
        QCOMPARE(shownElements(card), expected);
        // shownElements() is empty here, so this checks separately that the row container itself
        // stays visible for a downloading card in selection mode.
        if (selection && status == DownloadStatus::downloading) {
            QVERIFY(shown(card, QStringLiteral("historyActionsRow")));  // kept, empty
        }
    }

    // No player exists before the preview opens; one that cannot open takes its Preview away.
    void playersExistOnlyOncePreviewed_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("broken");
        QTest::newRow("video") << QStringLiteral("mp4") << false;
        QTest::newRow("video that cannot open") << QStringLiteral("mp4") << true;
        QTest::newRow("audio") << QStringLiteral("mp3") << false;
    }
    // The fake players' creation counters add up across tests, so each check is made against the
    // counts taken at the start.
    void playersExistOnlyOncePreviewed() {
        QFETCH(QString, extension);
        QFETCH(bool, broken);
        const int videosBefore = FakeVideoController::created();
        const int audiosBefore = FakeAudioPreviewPlayer::created();
        const QString id = broken ? QStringLiteral("bad") : QStringLiteral("good");
        DownloadHistoryModel r = record(id, DownloadStatus::completed, extension, true);
        // Adding the save path to failingPaths makes the fake video controller fail to open this
        // file, which is what the "cannot open" row exercises.
        if (broken) {
            FakeVideoController::failingPaths().append(r.savePath);
        }
        HistoryItem* card = makeCard(r);
        // Waiting until the file check reports the file present, and then a little longer, shows
        // that neither the check nor the card's own set-up creates a player.
        QTRY_VERIFY(card->fileExists() == true);
        QTest::qWait(20);
        QCOMPARE(shownElements(card), QStringLiteral("edit preview move share delete"));
        QCOMPARE(FakeVideoController::created(), videosBefore);
        QCOMPARE(FakeAudioPreviewPlayer::created(), audiosBefore);
        QVERIFY(!card->videoController() && !card->audioPlayer());

        // The first click creates exactly one player of the matching kind: mp4 adds one video
        // controller and no audio player, and mp3 adds one audio player and no video controller.
        click(shown(card, QStringLiteral("historyPreviewChip")));
        const bool video = extension == QStringLiteral("mp4");
        // When the video cannot open, the Preview chip leaves the row, the card stops showing a
        // video preview, and the failing path is cleared before returning.
        if (broken) {
            QTRY_COMPARE(shownElements(card), QStringLiteral("edit move share delete"));
            QVERIFY(!card->showVideoPreview());
            FakeVideoController::failingPaths().clear();
            return;
        }
        QTRY_VERIFY(
            shown(card, video ? QStringLiteral("historyVideoPreview") : QStringLiteral("historyAudioBar")));
        QCOMPARE(FakeVideoController::created(), videosBefore + (video ? 1 : 0));
        QCOMPARE(FakeAudioPreviewPlayer::created(), audiosBefore + (video ? 0 : 1));
        // Hidden and shown again: the same player.
        click(shown(card, QStringLiteral("historyPreviewChip")));
        QTRY_COMPARE(previewText(card), QStringLiteral("Preview"));
        click(shown(card, QStringLiteral("historyPreviewChip")));
        QTRY_COMPARE(previewText(card), QStringLiteral("Hide"));
        // After Hide and Preview again, the two counters together are still just one above their
        // starting sum, so the first player was reused.
        QCOMPARE(FakeVideoController::created() + FakeAudioPreviewPlayer::created(),
                 videosBefore + audiosBefore + 1);
    }

    // Uses an mp3, so the preview is the audio bar. Playback starts through toggleAudio() rather
    // than a click, and QTRY allows the fake player to report playing later.
    void previewAndHide() {
        DownloadHistoryModel r =
            record(QStringLiteral("a"), DownloadStatus::completed, QStringLiteral("mp3"), true);
        HistoryItem* card = makeCard(r);
        QCOMPARE(previewText(card), QStringLiteral("Preview"));
        click(shown(card, QStringLiteral("historyPreviewChip")));
        QTRY_COMPARE(previewText(card), QStringLiteral("Hide"));
        QVERIFY(shown(card, QStringLiteral("historyAudioBar")));
        card->toggleAudio();
        QTRY_VERIFY(card->audioPlayer()->isPlaying());
        // Hiding pauses; showing again does not resume.
        click(shown(card, QStringLiteral("historyPreviewChip")));
        QTRY_COMPARE(previewText(card), QStringLiteral("Preview"));
        QVERIFY(!card->audioPlayer()->isPlaying());
        QVERIFY(!shown(card, QStringLiteral("historyAudioBar")));
        click(shown(card, QStringLiteral("historyPreviewChip")));
        QTRY_COMPARE(previewText(card), QStringLiteral("Hide"));
        QVERIFY(!card->audioPlayer()->isPlaying());
    }

    // The editor callback records each record id it receives. Exactly one call with "e" and no
    // toast is the expected outcome for an mp4.
    void editOpensTheEditor() {
        DownloadHistoryModel r =
            record(QStringLiteral("e"), DownloadStatus::completed, QStringLiteral("mp4"), true);
        QStringList opened;
        HistoryItem* card = makeCard(r, false, [&opened](const DownloadHistoryModel& m) { opened << m.id; });
        click(shown(card, QStringLiteral("historyEditChip")));
        QCOMPARE(opened, QStringList{"e"});
        QVERIFY(m_window->host->toasts().isEmpty());
    }

    // handleEdit is called directly because the visibility table shows no edit chip for pdf
    // records. The toast's labels are all gathered, since the message may sit in any of them.
    void editOfAnotherKindShowsAToast() {
        DownloadHistoryModel r =
            record(QStringLiteral("p"), DownloadStatus::completed, QStringLiteral("pdf"), true);
        QStringList opened;
        HistoryItem* card = makeCard(r, false, [&opened](const DownloadHistoryModel& m) { opened << m.id; });
        HistoryItemActions::handleEdit(card);
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_window->host->toasts().size(), 1);
        QStringList texts;
        for (QLabel* label : m_window->host->toasts().first()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.contains(QStringLiteral("Editing not supported for this file type")));
    }

    // The manual clock lets Motion::advance push the long-press timer forward exactly. Selection
    // mode must start while the finger is still down, and neither the hold nor the release selects
    // this record.
    void longPressEntersSelectionMode() {
        useManualClock(true);
        HistoryItem* card = makeCard(record(QStringLiteral("l"), DownloadStatus::completed, "mp4", true));
        QWidget* title = shown(card, QStringLiteral("historyTitle"));
        press(title);
        Motion::advance(HistoryItem::kLongPressMs);
        QVERIFY(m_cubit->state().isSelectionMode);
        QVERIFY(m_cubit->state().selectedItemIds.isEmpty());
        release(title);
        QVERIFY(m_cubit->state().isSelectionMode);
        QVERIFY(m_cubit->state().selectedItemIds.isEmpty());
    }

    // Holds of 600 ms on failed and downloading records, and a 50 ms tap on a completed record
    // outside selection mode.
    void pressesThatChangeNothing_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("holdMs");
        QTest::newRow("long press on a failed record") << DownloadStatus::failed << false << 600;
        QTest::newRow("long press on a downloading record") << DownloadStatus::downloading << false << 600;
        QTest::newRow("tap outside selection mode") << DownloadStatus::completed << false << 50;
    }
    // The whole HistoryState is compared with its operator== before and after, so any field
    // changing fails the row.
    void pressesThatChangeNothing() {
        QFETCH(DownloadStatus, status);
        QFETCH(bool, selection);
        QFETCH(int, holdMs);
        useManualClock(true);
        HistoryItem* card = makeCard(record(QStringLiteral("n"), status, "mp4", true), selection);
        const HistoryState before = m_cubit->state();
        QWidget* title = shown(card, QStringLiteral("historyTitle"));
        press(title);
        Motion::advance(holdMs);
        release(title);
        QCOMPARE(m_cubit->state(), before);
    }

    // The cubit is put into selection mode first and the card is built with selection on, to match
    // it.
    void tapsInSelectionModeToggleTheRecord() {
        useManualClock(true);
        m_cubit->toggleSelectionMode();
        HistoryItem* card =
            makeCard(record(QStringLiteral("t"), DownloadStatus::completed, "mp4", true), true);
        QWidget* title = shown(card, QStringLiteral("historyTitle"));
        // One click adds "t". The held press that follows leaves the selection exactly as it was,
        // and the next click empties it again.
        click(title);
        QCOMPARE(m_cubit->state().selectedItemIds, QStringList{"t"});
        // A long press in selection mode is a tap, no more.
        press(title);
        Motion::advance(HistoryItem::kLongPressMs + 100);
        release(title);
        QVERIFY(m_cubit->state().isSelectionMode);
        QCOMPARE(m_cubit->state().selectedItemIds, QStringList{"t"});
        click(title);
        QVERIFY(m_cubit->state().selectedItemIds.isEmpty());
    }

    // The failed record is stored and loaded into the cubit before the card is built. Retry must
    // reach the engine's resume list, without leaving selection mode or selecting the record; only
    // the later title click selects it.
    void retryInSelectionModeOnlyRetries() {
        const DownloadHistoryModel stored =
            m_world->addRecord(QStringLiteral("r"), 1, DownloadStatus::failed);
        TestTasks::waitFor(m_cubit->loadDownloads());
        m_cubit->toggleSelectionMode();
        HistoryItem* card = makeCard(stored, true);
        click(shown(card, QStringLiteral("historyRetryButton")));
        QTRY_COMPARE(m_world->engine->resumed, QStringList{"r"});
        QVERIFY(m_cubit->state().isSelectionMode);
        QVERIFY(m_cubit->state().selectedItemIds.isEmpty());
        click(shown(card, QStringLiteral("historyTitle")));
        QCOMPARE(m_cubit->state().selectedItemIds, QStringList{"r"});
    }

    // Cancel reaches the engine asynchronously, hence the QTRY on the engine's cancelled list.
    void cancelAsksTheEngine() {
        const DownloadHistoryModel stored =
            m_world->addRecord(QStringLiteral("c"), 1, DownloadStatus::downloading);
        HistoryItem* card = makeCard(stored);
        click(shown(card, QStringLiteral("historyCancelChip")));
        QTRY_COMPARE(m_world->engine->cancelled, QStringList{"c"});
    }

    // The record is built with its file absent, and the share request still carries exactly the
    // save path. The mime type and subject stay empty, and the card is recorded as the request's
    // origin.
    void shareHandsOverTheSavedFile() {
        DownloadHistoryModel r =
            record(QStringLiteral("s"), DownloadStatus::completed, QStringLiteral("mp4"), false);
        HistoryItem* card = makeCard(r);
        click(shown(card, QStringLiteral("historyShareChip")));
        QTRY_COMPARE(m_share->requests.size(), 1);
        const ShareRequest& asked = m_share->requests.first();
        QCOMPARE(asked.files, QStringList{r.savePath});
        QVERIFY(asked.mimeType.isEmpty());
        QVERIFY(asked.subject.isEmpty());
        QCOMPARE(asked.origin.data(), static_cast<QObject*>(card));
    }

    // With no folders, the sheet holds only the "No folder" tile, marked with a trailing widget
    // because the record has no folder, plus the empty-folders message. The tile count of 1
    // confirms that.
    void moveSheetWithoutFolders() {
        HistoryItem* card = storedCard(QStringLiteral("m"));
        MoveToFolderSheet* sheet = openMoveSheet(card);
        QVERIFY(tile(sheet, QStringLiteral("moveToFolderNone"))->hasTrailing());
        QCOMPARE(tile(sheet, QStringLiteral("moveToFolderNone"))->title(), QStringLiteral("No folder"));
        auto* empty = qobject_cast<QLabel*>(shown(sheet, QStringLiteral("moveToFolderEmpty")));
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("No folders available. Create one first."));
        QCOMPARE(sheet->findChildren<AppListTile*>().size(), 1);
    }

    void moveSheetMarksTheRecordsFolder() {
        // The folder name contains markup tags; the label's PlainText format is checked below so
        // they show literally instead of being rendered.
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music <b>2024</b>"));
        const DownloadFolderModel trips = m_world->addFolder(QStringLiteral("Trips"));
        m_world->addRecord(QStringLiteral("m"), 1);
        // The record is moved into "Trips" in storage before the card exists. storedCard is then
        // called with add=false because the record is already stored.
        TestTasks::waitFor(m_world->downloads->update(withFolder(*m_world->stored("m"), trips.id)));
        HistoryItem* card = storedCard(QStringLiteral("m"), false);
        MoveToFolderSheet* sheet = openMoveSheet(card);
        QVERIFY(!tile(sheet, QStringLiteral("moveToFolderNone"))->hasTrailing());
        QVERIFY(!tile(sheet, QStringLiteral("moveToFolder_") + music.id)->hasTrailing());
        QVERIFY(tile(sheet, QStringLiteral("moveToFolder_") + trips.id)->hasTrailing());
        QVERIFY(!shown(sheet, QStringLiteral("moveToFolderEmpty")));
        auto* name = tile(sheet, QStringLiteral("moveToFolder_") + music.id)->findChild<QLabel*>();
        QCOMPARE(name->textFormat(), Qt::PlainText);
    }

    void tappingARowStoresTheFolder_data() {
        QTest::addColumn<bool>("intoFolder");
        QTest::newRow("into a folder") << true;
        QTest::newRow("out of every folder") << false;
    }
    // Tapping either the Music row or the "No folder" row must close the sheet and store Music's
    // id or no folder id. The record starts in Trips, so both rows are real changes.
    void tappingARowStoresTheFolder() {
        QFETCH(bool, intoFolder);
        const DownloadFolderModel music = m_world->addFolder(QStringLiteral("Music"));
        const DownloadFolderModel trips = m_world->addFolder(QStringLiteral("Trips"));
        m_world->addRecord(QStringLiteral("m"), 1);
        TestTasks::waitFor(m_world->downloads->update(withFolder(*m_world->stored("m"), trips.id)));
        HistoryItem* card = storedCard(QStringLiteral("m"), false);
        MoveToFolderSheet* sheet = openMoveSheet(card);
        click(tile(sheet, intoFolder ? QStringLiteral("moveToFolder_") + music.id
                                     : QStringLiteral("moveToFolderNone")));
        QTRY_VERIFY(!m_window->host->topRoute());
        QCOMPARE(m_world->stored("m")->folderId,
                 intoFolder ? std::optional<QString>(music.id) : std::nullopt);
    }

    // A folder created through the cubit while the sheet is open must appear as a second tile and
    // hide the empty-folders message, without reopening the sheet.
    void moveSheetFollowsTheStateWhileOpen() {
        HistoryItem* card = storedCard(QStringLiteral("m"));
        MoveToFolderSheet* sheet = openMoveSheet(card);
        TestTasks::waitFor(m_cubit->createFolder(QStringLiteral("Later")));
        QTRY_COMPARE(sheet->findChildren<AppListTile*>().size(), 2);
        QTRY_VERIFY(!shown(sheet, QStringLiteral("moveToFolderEmpty")));
    }

    // A click near the window's top-left corner has to close the sheet. The stored record is
    // compared whole against a copy taken before the sheet opened.
    void moveSheetBarrierChangesNothing() {
        m_world->addFolder(QStringLiteral("Music"));
        HistoryItem* card = storedCard(QStringLiteral("m"));
        const DownloadHistoryModel before = *m_world->stored("m");
        openMoveSheet(card);
        clickAt(m_window->window.get(), QPoint(20, 20));
        QTRY_VERIFY(!m_window->host->topRoute());
        QCOMPARE(*m_world->stored("m"), before);
    }

    // The opener follows the visibility table: completed records use the delete chip and failed
    // ones the separate delete button. Cancel, barrier and confirm cover each way the dialog can
    // close.
    void deleteDialog_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancel") << DownloadStatus::completed << "historyDeleteChip"
                                << "cancel";
        QTest::newRow("barrier") << DownloadStatus::completed << "historyDeleteChip"
                                 << "barrier";
        QTest::newRow("confirm") << DownloadStatus::completed << "historyDeleteChip"
                                 << "confirm";
        QTest::newRow("confirm failed") << DownloadStatus::failed << "historyDeleteButton"
                                        << "confirm";
    }
    void deleteDialog() {
        QFETCH(DownloadStatus, status);
        QFETCH(QString, opener);
        QFETCH(QString, answer);
        // The real engine: it deletes the record and then, off the UI thread, the file.
        FfmpegDownloadService::setInstance(
            std::make_shared<FfmpegDownloadEngine>(std::make_shared<FakeHttpTransport>()));
        // The file is written at the save path so a confirmed delete can be checked to remove it
        // from disk.
        const DownloadHistoryModel stored = m_world->addRecord(QStringLiteral("d"), 1, status);
        writeFile(stored.savePath);
        TestTasks::waitFor(m_cubit->loadDownloads());
        HistoryItem* card = makeCard(stored);
        click(shown(card, opener));
        QTRY_VERIFY(m_window->host->topRoute());
        OverlayRoute* route = m_window->host->topRoute();
        QCOMPARE(route->options().name, QStringLiteral("historyDeleteDialog"));
        QCOMPARE(qobject_cast<QLabel*>(shown(route, QStringLiteral("historyDeleteTitle")))->text(),
                 QStringLiteral("Delete Download"));
        if (answer == QStringLiteral("cancel")) {
            click(shown(route, QStringLiteral("historyDeleteCancel")));
        } else if (answer == QStringLiteral("barrier")) {
            clickAt(m_window->window.get(), QPoint(10, 10));
        } else {
            click(shown(route, QStringLiteral("historyDeleteConfirm")));
        }
        QTRY_VERIFY(!m_window->host->topRoute());
        // Confirming must remove the stored record, the file and the cubit's list. QTRY covers the
        // file removal running off the UI thread.
        if (answer == QStringLiteral("confirm")) {
            QTRY_VERIFY(!m_world->stored("d"));
            QTRY_VERIFY(!QFile::exists(stored.savePath));
            QTRY_VERIFY(m_cubit->state().downloads.isEmpty());
        } else {
            // For cancel and barrier, the 20 ms wait gives any stray deletion a chance to run
            // before the record and file are checked to still be there.
            QTest::qWait(20);
            QVERIFY(m_world->stored("d"));
            QVERIFY(QFile::exists(stored.savePath));
        }
    }

private:
    // Builds a record that is not stored. Its save path sits under the world's root, e.g. id "v"
    // and extension "mp4" give "<root>/v.mp4". Any old file at that path is removed first, so a
    // "missing" row never sees one left by an earlier test.
    DownloadHistoryModel record(const QString& id, DownloadStatus status, const QString& extension,
                                bool present) {
        DownloadHistoryModel r;
        r.id = id;
        r.title = QStringLiteral("Clip ") + id;
        r.url = QStringLiteral("https://www.youtube.com/watch?v=") + id;
        r.savePath = m_world->env.root() + QLatin1Char('/') + id + QLatin1Char('.') + extension;
        r.format = QStringLiteral("720p");
        r.progress = 40;
        r.status = status;
        r.createdAt = r.updatedAt = QDateTime::currentDateTimeUtc();
        QFile::remove(r.savePath);
        if (present) {
            writeFile(r.savePath);
        }
        return r;
    }
    // Writes four bytes. A failed open makes QVERIFY record the failure and return from this
    // helper only.
    static void writeFile(const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
    // Takes the record by value and returns the copy with its folder id replaced, ready for
    // downloads->update.
    static DownloadHistoryModel withFolder(DownloadHistoryModel r, const QString& folderId) {
        r.folderId = folderId;
        return r;
    }
    // The card's parent is the window's page, so it is destroyed with the window in cleanup(). Its
    // height comes from heightForWidth(520). The event loop runs once so queued building finishes
    // before the card is inspected.
    HistoryItem* makeCard(const DownloadHistoryModel& r, bool selection = false,
                          std::function<void(const DownloadHistoryModel&)> onOpenEditor = {}) {
        HistoryItem::Params params;
        params.download = r;
        params.isSelectionMode = selection;
        params.onOpenEditor = std::move(onOpenEditor);
        auto* card = new HistoryItem(params, m_window->page);
        card->resize(520, card->heightForWidth(520));
        card->show();
        QCoreApplication::processEvents();
        return card;
    }
    // A completed record stored in the database, with its file, shown in a card.
    HistoryItem* storedCard(const QString& id, bool add = true) {
        if (add) {
            m_world->addRecord(id, 1);
        }
        // The file is rewritten even when the record was added earlier, and the cubit reloads so
        // its state holds the record before the card is built.
        const DownloadHistoryModel r = *m_world->stored(id);
        writeFile(r.savePath);
        TestTasks::waitFor(m_cubit->loadDownloads());
        return makeCard(r);
    }
    // Returns nullptr when the Move chip is hidden or no route appears within qWaitFor's default
    // timeout. Otherwise it returns the sheet found inside the top route.
    MoveToFolderSheet* openMoveSheet(HistoryItem* card) {
        QWidget* move = shown(card, QStringLiteral("historyMoveChip"));
        if (!move) {
            return nullptr;
        }
        click(move);
        OverlayHost* host = m_window->host;
        if (!QTest::qWaitFor([host] { return host->topRoute() != nullptr; })) {
            return nullptr;
        }
        return host->topRoute()->findChild<MoveToFolderSheet*>();
    }
    // nullptr when no visible widget has that name or it is not an AppListTile.
    static AppListTile* tile(QWidget* sheet, const QString& name) {
        return qobject_cast<AppListTile*>(shown(sheet, name));
    }
    // An empty string when the preview label is not visible, e.g. while the chip is absent.
    static QString previewText(HistoryItem* card) {
        auto* text = qobject_cast<QLabel*>(shown(card, QStringLiteral("historyPreviewText")));
        return text ? text->text() : QString();
    }

    // Created in init() and released in cleanup(); m_share stays reachable here so tests can read
    // the share requests it recorded.
    std::unique_ptr<HistoryWorld> m_world;
    std::shared_ptr<FakeShareService> m_share;
    std::unique_ptr<HistoryCubit> m_cubit;
    std::unique_ptr<ViewHarness> m_window;
};

QTEST_MAIN(HistoryItemActionsTest)
#include "tst_history_item_actions.moc"
