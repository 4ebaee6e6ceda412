/*
 * Tests HistoryItem, the card that shows one DownloadHistoryModel record: its status colours,
 * selection look, title and tags, thumbnail loading, and whether its parts fit at the widths the
 * history uses. initTestCase installs fake video and audio players and a NetworkImageCache through
 * HistoryItemMedia::setCurrent. It also starts a local HTTP server with routes for a small PNG, a
 * non-picture body, a slow shared picture and a 4000×3000 photo. Each test builds cards on a fresh
 * 700×600 harness window and waits for asynchronous answers with QTRY macros. Many tests save
 * screenshots across themes, widths and languages.
 */
#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <string_view>

#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/network_thumbnail.h"
#include "l10n/locale_controller.h"
#include "platform/image/network_image_cache.h"
#include "support/fake_media_players.h"
#include "support/history_views.h"
#include "support/layout_faults.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

using namespace UiTestKit;

Q_DECLARE_METATYPE(DownloadStatus)

namespace {
// Builds a record whose id appears in its title, URL and default save path. Progress is 40, so a
// progress bar shows a fraction of 0.4.
DownloadHistoryModel record(const QString& id, DownloadStatus status, const QString& savePath = QString()) {
    DownloadHistoryModel r;
    r.id = id;
    r.title = QStringLiteral("Clip ") + id;
    r.url = QStringLiteral("https://www.youtube.com/watch?v=") + id;
    // With no savePath given, the record points at a path the test never creates, so the card's
    // file check finds no file.
    r.savePath = savePath.isEmpty() ? QStringLiteral("/nowhere/") + id + QStringLiteral(".mp4") : savePath;
    r.format = QStringLiteral("720p");
    r.progress = 40;
    r.status = status;
    r.createdAt = r.updatedAt = QDateTime::currentDateTimeUtc();
    return r;
}
}  // namespace

class HistoryItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        m_env = std::make_unique<TestEnvironment>();
        // The cache is parented to the test object, so it lasts the whole run; tests that need a
        // real fetch call clearMemory first.
        m_images = new NetworkImageCache(QString(), NetworkImageCache::Limits{}, this);
        HistoryItemMedia::setCurrent(
            HistoryItemMedia{FakeVideoController::factory(), FakeAudioPreviewPlayer::factory(), m_images});
        QVERIFY(m_server.listen());
        // An 80×60 PNG is written to the temporary directory and served as /thumb.png.
        const QString png = MediaFixtures::makeImage(m_dir.filePath(QStringLiteral("thumb.png")), 80, 60);
        QVERIFY2(!png.isEmpty(), "ffmpeg could not make the picture");
        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TestHttpResponse ok;
        ok.body = file.readAll();
        ok.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        m_server.routeResponse("GET", QStringLiteral("/thumb.png"), ok);
        // This route returns a text body, so the picture cannot be decoded and the thumbnail ends
        // in Failed.
        m_server.routeResponse("GET", QStringLiteral("/junk.png"), TestHttpResponse::text("not a picture"));
        // Same picture as /thumb.png but answered after 200 ms, so a second card asks while the
        // first transfer is still running.
        TestHttpResponse slow = ok;
        slow.delayMs = 200;
        m_server.routeResponse("GET", QStringLiteral("/shared.png"), slow);
        // A 4000×3000 (4:3) photo, served straight from its file, for the size check in
        // largePhotoKeptAtTheSquaresSize.
        const QString photo =
            MediaFixtures::makePhoto(m_dir.filePath(QStringLiteral("photo.jpg")), 4000, 3000);
        QVERIFY(!photo.isEmpty());
        TestHttpResponse large;
        large.filePath = photo;
        large.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
        m_server.routeResponse("GET", QStringLiteral("/photo.jpg"), large);
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    void init() { m_window = ViewHarness::shown(QSize(700, 600)); }
    void cleanup() { m_window.reset(); }

    void statusLook_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<QRgb>("frame");
        QTest::addColumn<bool>("progressBar");
        QTest::addColumn<QString>("failureText");
        // Per status: the colour of the thumbnail frame and bar, whether a progress bar exists,
        // and the failure text. Pending, downloading and paused have a bar; failed and canceled
        // have a text.
        QTest::newRow("pending") << DownloadStatus::pending << AppPalette::indigo << true << QString();
        QTest::newRow("downloading") << DownloadStatus::downloading << AppPalette::indigo << true
                                     << QString();
        QTest::newRow("paused") << DownloadStatus::paused << AppPalette::sunflower << true << QString();
        QTest::newRow("completed") << DownloadStatus::completed << AppPalette::teal << false << QString();
        QTest::newRow("failed") << DownloadStatus::failed << AppPalette::coral << false << "Download failed";
        QTest::newRow("canceled") << DownloadStatus::canceled << AppPalette::coral << false << "Canceled";
    }
    void statusLook() {
        QFETCH(DownloadStatus, status);
        QFETCH(QRgb, frame);
        QFETCH(bool, progressBar);
        QFETCH(QString, failureText);
        auto* card = makeCard(record(QStringLiteral("1"), status));
        auto* thumbFrame = card->findChild<NeoContainer*>(QStringLiteral("historyThumbnailFrame"));
        QVERIFY(thumbFrame);
        QCOMPARE(thumbFrame->color(), QColor::fromRgba(frame));
        auto* bar = card->findChild<HistoryProgressBar*>(QStringLiteral("historyProgressBar"));
        // The bar exists exactly when the row expects one; when it does, it shares the frame's
        // colour.
        QCOMPARE(bar != nullptr, progressBar);
        if (bar) {
            QCOMPARE(bar->fillColor(), QColor::fromRgba(frame));
            QCOMPARE(bar->fraction(), 0.4);
        }
        auto* failure = card->findChild<QLabel*>(QStringLiteral("historyFailureText"));
        // A failure label appears only for rows with a text, and each comes with a retry button.
        QCOMPARE(failure != nullptr, !failureText.isEmpty());
        if (failure) {
            QCOMPARE(failure->text(), failureText);
            QVERIFY(card->findChild<QWidget*>(QStringLiteral("historyRetryButton")));
        }
    }

    void retryRunsTheRetryAction() {
        auto* card = makeCard(record(QStringLiteral("7"), DownloadStatus::failed));
        QString retried;
        // The retry callback receives the card's record; the test keeps its id to check that it
        // got the right one.
        card->setOnRetry([&](const DownloadHistoryModel& r) { retried = r.id; });
        click(card->findChild<QWidget*>(QStringLiteral("historyRetryButton")));
        QCOMPARE(retried, QStringLiteral("7"));
    }

    void selectedCardAndBadge() {
        HistoryItem::Params params;
        params.download = record(QStringLiteral("2"), DownloadStatus::completed);
        params.isSelectionMode = true;
        params.isSelected = true;
        auto* card = new HistoryItem(params, m_window->page);
        card->show();
        auto* frame = card->findChild<NeoContainer*>(QStringLiteral("historyCardFrame"));
        // A selected card in selection mode has an indigo200 frame and does not animate on tap.
        QCOMPARE(frame->color(), QColor::fromRgba(AppPalette::indigo200));
        QVERIFY(!frame->animateOnTap());
        QVERIFY(card->findChild<QWidget*>(QStringLiteral("historySelectionBadge")));
    }

    // A card whose selection changes shows it without being built again; what it shows is
    // exactly what a card built with that selection shows, in either theme, either way.
    void selectionChangedInPlaceLooksAsBuilt_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::newRow("light, selected") << false << true;
        QTest::newRow("light, deselected") << false << false;
        QTest::newRow("dark, selected") << true << true;
        QTest::newRow("dark, deselected") << true << false;
    }
    void selectionChangedInPlaceLooksAsBuilt() {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        m_window->useTheme(dark);
        const auto cleanup = qScopeGuard([this] { m_window->useTheme(false); });
        // Builds a card at 400 px wide and waits until its file check has answered, so later grabs
        // compare finished looks.
        const auto settledCard = [this](bool isSelected) {
            HistoryItem::Params params;
            params.download = record(QStringLiteral("2"), DownloadStatus::completed);
            params.isSelectionMode = true;
            params.isSelected = isSelected;
            auto* card = new HistoryItem(params, m_window->page);
            card->resize(400, card->heightForWidth(400));
            card->show();
            // Settled: the check for its file has answered and the card shows the answer.
            [&card] { QTRY_VERIFY(card->fileExists().has_value()); }();
            QCoreApplication::processEvents();
            return card;
        };
        HistoryItem* changed = settledCard(!selected);
        // The build count is taken before the change; the same count after setParams shows the
        // card was updated without being rebuilt.
        const int builds = changed->buildCount();
        HistoryItem::Params params = changed->params();
        params.isSelected = selected;
        changed->setParams(params);
        QCoreApplication::processEvents();
        QCOMPARE(changed->buildCount(), builds);
        HistoryItem* built = settledCard(selected);
        QCOMPARE(changed->findChild<QWidget*>(QStringLiteral("historyCardFrame"))->property("selected"),
                 QVariant(selected));
        // The changed card must match, pixel for pixel, a card built directly with the new
        // selection.
        const QImage expected = built->grab().toImage();
        QCOMPARE(changed->grab().toImage(), expected);
        // And the other way back, to the look it was built with.
        params.isSelected = !selected;
        changed->setParams(params);
        QCoreApplication::processEvents();
        QCOMPARE(changed->grab().toImage(), settledCard(!selected)->grab().toImage());
        QVERIFY(changed->grab().toImage() != expected);
    }

    void tagsAndTitle() {
        DownloadHistoryModel r = record(QStringLiteral("3"), DownloadStatus::completed);
        // With no title, the card shows "Unknown File".
        r.title.reset();
        // 1536 bytes is 1536 / 1024 = 1.5 KB; 65 s is 1 min 5 s, shown as "01:05".
        r.fileSize = 1536;
        r.duration = 65;
        auto* card = makeCard(r);
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("historyTitle"))->text(),
                 QStringLiteral("Unknown File"));
        QStringList tags;
        for (QLabel* tag : card->findChildren<QLabel*>(QStringLiteral("historyTag"))) {
            tags.append(tag->text());
        }
        QCOMPARE(tags, (QStringList{"MP4", "720p", "1.5 KB", "01:05"}));
        // Plain text, so markup in a title is shown as characters, not rendered.
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("historyTitle"))->textFormat(), Qt::PlainText);
    }

    // A title that shows nothing is treated as no title; any other title is shown as stored.
    void blankTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // Turns a UTF-16 literal into a QString using its explicit length.
        const auto u = [](std::u16string_view text) { return QString::fromUtf16(text.data(), text.size()); };
        QTest::newRow("empty") << ""
                               << "Unknown File";
        QTest::newRow("spaces") << "   "
                                << "Unknown File";
        QTest::newRow("tab and newline") << "\t\n"
                                         << "Unknown File";
        QTest::newRow("invisible controls") << u(u"\u202E\u200B \u2066\uFEFF") << "Unknown File";
        QTest::newRow("hangul filler") << u(u"\u3164") << "Unknown File";
        QTest::newRow("a title") << "My clip"
                                 << "My clip";
    }
    void blankTitle() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        DownloadHistoryModel r = record(QStringLiteral("4"), DownloadStatus::completed);
        r.title = title;
        auto* card = makeCard(r);
        auto* label = card->findChild<QLabel*>(QStringLiteral("historyTitle"));
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->toolTip(), shown);
        // Only the invisible-controls row also takes screenshots, in both themes at every width
        // from ViewRows.
        if (QTest::currentDataTag() != QByteArrayLiteral("invisible controls")) {
            return;
        }
        for (const bool dark : {false, true}) {
            m_window->useTheme(dark);
            for (const int width : ViewRows::widths()) {
                m_window->window->resize(width, 600);
                QCoreApplication::processEvents();
                m_window->shot(QStringLiteral("history_card_blank_title_%1_%2.png")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(width));
            }
        }
    }

    void thumbnails_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mode");
        // Modes are stored and compared as int in this table.
        QTest::newRow("200") << "/thumb.png" << int(HistoryThumbnailView::Mode::Image);
        QTest::newRow("404") << "/missing.png" << int(HistoryThumbnailView::Mode::Failed);
        QTest::newRow("junk") << "/junk.png" << int(HistoryThumbnailView::Mode::Failed);
    }
    void thumbnails() {
        QFETCH(QString, path);
        QFETCH(int, mode);
        // Clearing memory makes each row fetch anew instead of reusing a picture left by an
        // earlier row.
        m_images->clearMemory();
        DownloadHistoryModel r = record(QStringLiteral("4"), DownloadStatus::failed);
        r.thumbnail = m_server.url(path);
        auto* card = makeCard(r);
        // Right after building, before the fetch answers, the thumbnail shows Loading.
        QCOMPARE(thumb(card)->mode(), HistoryThumbnailView::Mode::Loading);
        QTRY_COMPARE(int(thumb(card)->mode()), mode);
    }

    void noThumbnailShowsTheSiteIcon() {
        DownloadHistoryModel r = record(QStringLiteral("5"), DownloadStatus::completed);
        // An empty thumbnail shows the site icon, chosen from the record's URL.
        r.thumbnail = QString();
        auto* card = makeCard(r);
        QCOMPARE(thumb(card)->mode(), HistoryThumbnailView::Mode::Site);
        QCOMPARE(thumb(card)->site(), HistoryItemFormat::Site::YouTube);
    }

    void twoCardsShareOneTransfer() {
        m_images->clearMemory();
        // Request counts are cleared so the count below covers only this test's cards.
        m_server.clearRequests();
        DownloadHistoryModel a = record(QStringLiteral("a"), DownloadStatus::completed);
        DownloadHistoryModel b = record(QStringLiteral("b"), DownloadStatus::completed);
        a.thumbnail = b.thumbnail = m_server.url(QStringLiteral("/shared.png"));
        auto* first = makeCard(a);
        auto* second = makeCard(b);
        QTRY_COMPARE(thumb(first)->mode(), HistoryThumbnailView::Mode::Image);
        QTRY_COMPARE(thumb(second)->mode(), HistoryThumbnailView::Mode::Image);
        // A single request served both cards; the 200 ms delay ensures the second asked while the
        // first was still loading.
        QCOMPARE(m_server.requestCount(QStringLiteral("/shared.png")), 1);
    }

    // A card showing a large photo keeps a picture the size of its square (covering it), the
    // one the cache keeps, never the photo's own size.
    void largePhotoKeptAtTheSquaresSize() {
        m_images->clearMemory();
        DownloadHistoryModel r = record(QStringLiteral("p"), DownloadStatus::completed);
        r.thumbnail = m_server.url(QStringLiteral("/photo.jpg"));
        auto* card = makeCard(r);
        // The timeout is longer because the large photo takes time to fetch and scale.
        QTRY_COMPARE_WITH_TIMEOUT(thumb(card)->mode(), HistoryThumbnailView::Mode::Image, 20000);
        const int side = card->params().thumbnailSize;
        const QSize pixels = NetworkThumbnail::pixelsFor(QSize(side, side));
        const QImage shown = thumb(card)->image();
        // Covering the square with a 4:3 photo keeps the square's pixel height and a width of 4/3
        // of it. A square 120 px high gives a 160×120 picture.
        QCOMPARE(shown.size(), QSize(pixels.height() * 4 / 3, pixels.height()));
        // Same pixel data as the cache entry for that URL and size, so the card holds the cache's
        // picture and not a second one.
        QCOMPARE(shown.constBits(), m_images->cached(*r.thumbnail, pixels).constBits());
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ar")}) {
            // Each language sets its locale and direction (right-to-left for ar) and sends
            // LanguageChange so the card rebuilds in it.
            LocaleController::instance().setLocale(language);
            m_window->window->setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft
                                                                                 : Qt::LeftToRight);
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(card, &change);
            for (const bool dark : {false, true}) {
                m_window->useTheme(dark);
                for (const int width : ViewRows::widths()) {
                    m_window->window->resize(width, 600);
                    QTest::qWait(20);  // the card rebuilds in the new language
                    // The card is 40 px narrower than the window, with its height taken from
                    // heightForWidth.
                    card->resize(width - 40, card->heightForWidth(width - 40));
                    QCoreApplication::processEvents();
                    m_window->shot(QStringLiteral("history_card_photo_%1_%2_%3.png")
                                       .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(width));
                }
            }
        }
        // Restores English and left-to-right so later tests start from the usual state.
        LocaleController::instance().setLocale(QStringLiteral("en"));
        m_window->window->setLayoutDirection(Qt::LeftToRight);
    }

    // A card made again for a record whose picture just failed shows the failure at once,
    // without fetching it again.
    void failedThumbnailNotFetchedAgainByANewCard() {
        m_server.clearRequests();
        DownloadHistoryModel r = record(QStringLiteral("g"), DownloadStatus::completed);
        r.thumbnail = m_server.url(QStringLiteral("/gone.png"));
        auto* first = makeCard(r);
        QTRY_COMPARE(thumb(first)->mode(), HistoryThumbnailView::Mode::Failed);
        // The first card is gone, so a Failed result on the new card cannot come from it.
        delete first;
        auto* again = makeCard(r);
        // Compared at once, without QTRY: the new card must show Failed before any event is
        // handled.
        QCOMPARE(thumb(again)->mode(), HistoryThumbnailView::Mode::Failed);
        // The failed URL was requested only once across both cards.
        QCOMPARE(m_server.requestCount(QStringLiteral("/gone.png")), 1);
    }

    // A picture that failed shows the broken-picture icon standing out from its box (3:1 or
    // more), whatever the status colour of the frame, in both themes; never a plain square.
    void failedThumbnailIconStandsOut_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("completed, %s", theme) << DownloadStatus::completed << dark;
            QTest::addRow("downloading, %s", theme) << DownloadStatus::downloading << dark;
            QTest::addRow("paused, %s", theme) << DownloadStatus::paused << dark;
            QTest::addRow("failed, %s", theme) << DownloadStatus::failed << dark;
        }
    }
    void failedThumbnailIconStandsOut() {
        QFETCH(DownloadStatus, status);
        QFETCH(bool, dark);
        m_window->useTheme(dark);
        DownloadHistoryModel r = record(QStringLiteral("broken"), status);
        // A file URL to a path that does not exist; like any non-HTTP URL it ends in Failed.
        r.thumbnail = QStringLiteral("file:///nowhere/picture.png");
        auto* card = makeCard(r);
        QTRY_COMPARE(thumb(card)->mode(), HistoryThumbnailView::Mode::Failed);
        QTRY_VERIFY(!thumb(card)->isHidden() && thumb(card)->isVisible());
        // The frame as it is painted: its face in the status colour, the box over it.
        auto* frame = card->findChild<NeoContainer*>(QStringLiteral("historyThumbnailFrame"));
        QVERIFY(frame);
        const QImage painted = frame->grab().toImage();
        const qreal ratio = painted.devicePixelRatio();
        // Widget coordinates are scaled by the device pixel ratio to address pixels of the grabbed
        // image.
        const QRect square(thumb(card)->mapTo(frame, QPoint(0, 0)) * ratio, thumb(card)->size() * ratio);
        // The box colour is sampled 4 logical px in from the square's left edge, at its vertical
        // centre.
        const QColor box = painted.pixelColor(square.left() + int(4 * ratio), square.center().y());
        QVERIFY2(box != frame->color(), "the box is a plain square of the frame's colour");
        // 1 is the lowest possible contrast ratio (two equal colours); the scan keeps the highest
        // ratio against the box.
        double best = 1;
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x) {
                best = qMax(best, contrast(painted.pixelColor(x, y), box));
            }
        }
        QVERIFY2(best >= 3.0, qPrintable(QString::number(best)));
        for (const int width : ViewRows::widths()) {
            m_window->window->resize(width, 600);
            card->resize(width - 40, card->heightForWidth(width - 40));
            QCoreApplication::processEvents();
            // File names come from the data tag, with ", " turned into "_".
            m_window->shot(QStringLiteral("history_card_broken_picture_%1_%2.png")
                               .arg(QString::fromLatin1(QTest::currentDataTag()))
                               .arg(width)
                               .replace(QStringLiteral(", "), QStringLiteral("_")));
        }
        m_window->useTheme(false);
    }

    void nonHttpThumbnailIsNeverFetched() {
        DownloadHistoryModel r = record(QStringLiteral("6"), DownloadStatus::completed);
        // A non-HTTP URL ends in Failed.
        r.thumbnail = QStringLiteral("file:///etc/passwd");
        auto* card = makeCard(r);
        QTRY_COMPARE(thumb(card)->mode(), HistoryThumbnailView::Mode::Failed);
    }

    // Every part of a card lies wholly inside it, and inside the box that holds it, at the
    // card widths the history shows at 640, 720 and 960 (the list, the two and three column
    // grids, with the sidebar open or compact), with one and two rows of tags; the card is as
    // tall as heightForWidth says, which is what the list and the grids place it by. A word
    // of the title that fits the card is never broken off.
    void partsInsideTheCard_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("manyTags");
        QTest::addColumn<int>("width");
        for (const char* kind : {"edit", "missing", "failed", "downloading"}) {
            for (const bool manyTags : {false, true}) {
                for (const int width : {236, 252, 284, 330, 420, 600}) {
                    QTest::addRow("%s-%s-%d", kind, manyTags ? "two-rows" : "one-row", width)
                        << QString::fromLatin1(kind) << manyTags << width;
                }
            }
        }
    }
    void partsInsideTheCard() {
        QFETCH(QString, kind);
        QFETCH(bool, manyTags);
        QFETCH(int, width);
        // A real 4-byte file, so "edit" records point to a file that exists.
        const QString present = m_dir.filePath(QStringLiteral("present.mp4"));
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        // Kind maps to status: failed and downloading as named; edit and missing are completed
        // records.
        const DownloadStatus status = kind == QStringLiteral("failed")        ? DownloadStatus::failed
                                      : kind == QStringLiteral("downloading") ? DownloadStatus::downloading
                                                                              : DownloadStatus::completed;
        // The id makes the title "Clip 1700000004000", a long unbreakable word used in the word
        // check below.
        DownloadHistoryModel r = record(QStringLiteral("1700000004000"), status,
                                        kind == QStringLiteral("edit") ? present : QString());
        r.thumbnail = QString();
        if (manyTags) {
            // 12 MiB and 3725 s (1 h 2 min 5 s) add size and duration tags; the other branch
            // clears the format, leaving fewer tags.
            r.fileSize = 12 * 1024 * 1024;
            r.duration = 3725;
        } else {
            r.format.clear();
        }
        // The window is at least 700 px wide and always 40 px wider than the card.
        m_window->window->resize(qMax(700, width + 40), 700);
        HistoryItem::Params params;
        params.download = r;
        auto* card = new HistoryItem(params, m_window->page);
        card->show();
        // For edit and missing, the test waits for the file check, then for the preview chip or
        // missing badge; both kinds show the edit chip.
        if (kind == QStringLiteral("edit") || kind == QStringLiteral("missing")) {
            const bool exists = kind == QStringLiteral("edit");
            QTRY_COMPARE(card->fileExists(), std::optional<bool>(exists));
            QTRY_VERIFY(card->findChild<QWidget*>(exists ? QStringLiteral("historyPreviewChip")
                                                         : QStringLiteral("historyMissingBadge")));
            QVERIFY(card->findChild<QWidget*>(QStringLiteral("historyEditChip")));
        }
        settleViews();
        // The card is placed at exactly the height heightForWidth reports for this width.
        card->setGeometry(0, 0, width, card->heightForWidth(width));
        settleViews();
        // Asked again once laid out: the answer may not depend on what was laid out before.
        QCOMPARE(card->height(), card->heightForWidth(width));

        // outsideParents lists every part lying outside its parent; any entry fails the test and
        // is printed.
        const QStringList faults = LayoutFaults::outsideParents(card);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));

        QList<QWidget*> tags;
        for (QLabel* tag : card->findChildren<QLabel*>(QStringLiteral("historyTag"))) {
            if (tag->isVisibleTo(card)) {
                tags << tag;
            }
        }
        QVERIFY(!tags.isEmpty());
        // Tag rows are counted as distinct top y values of the visible tags in card coordinates.
        const int tagRows = [&] {
            QSet<int> tops;
            for (QWidget* tag : tags) {
                tops.insert(tag->mapTo(card, QPoint()).y());
            }
            return int(tops.size());
        }();
        if (!manyTags) {
            QCOMPARE(tagRows, 1);
        }
        auto* title = card->findChild<QLabel*>(QStringLiteral("historyTitle"));
        QVERIFY(title && title->isVisibleTo(card));
        // The title's text area must be at least as wide as the longest word in the title's own
        // font.
        const int longestWord =
            QFontMetrics(title->font()).horizontalAdvance(QStringLiteral("1700000004000"));
        QVERIFY2(title->contentsRect().width() >= longestWord,
                 qPrintable(QStringLiteral("title %1 px for a word of %2 px")
                                .arg(title->contentsRect().width())
                                .arg(longestWord)));
        QCoreApplication::processEvents();
        m_window->shot(QStringLiteral("history_card_parts_%1_%2_%3.png")
                           .arg(kind, manyTags ? QStringLiteral("two") : QStringLiteral("one"))
                           .arg(width));
    }

    // The first tag starts where the title does, at the right in a right-to-left card.
    void tagsStartAtTheLeadingEdge_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left-to-right") << false;
        QTest::newRow("right-to-left") << true;
    }
    void tagsStartAtTheLeadingEdge() {
        QFETCH(bool, rightToLeft);
        m_window->window->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto* card = makeCard(record(QStringLiteral("8"), DownloadStatus::downloading));
        settleViews();
        auto* title = card->findChild<QLabel*>(QStringLiteral("historyTitle"));
        QWidget* info = title->parentWidget();
        auto* first = card->findChild<QLabel*>(QStringLiteral("historyTag"))->parentWidget();
        // The first tag's box in the coordinates of the title's parent, where the title also
        // starts.
        const QRect box(first->mapTo(info, QPoint()), first->size());
        if (rightToLeft) {
            // QRect::right is inclusive, so a tag flush with the right edge ends at width - 1.
            QCOMPARE(box.right(), info->width() - 1);
        } else {
            QCOMPARE(box.left(), 0);
        }
        // Restores left-to-right for the tests that follow.
        m_window->window->setLayoutDirection(Qt::LeftToRight);
    }

private:
    // The contrast of two colours (WCAG), computed here on its own.
    static double contrast(const QColor& a, const QColor& b) {
        // Relative luminance: each sRGB channel is linearised, then weighted. The ratio runs from
        // 1 to 21; white on black gives (1 + 0.05) / (0 + 0.05) = 21.
        const auto luminance = [](const QColor& c) {
            const auto lin = [](double v) {
                return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // Builds an unselected card on the page, 400 px wide at the height heightForWidth gives, and
    // shows it.
    HistoryItem* makeCard(const DownloadHistoryModel& r) {
        HistoryItem::Params params;
        params.download = r;
        auto* card = new HistoryItem(params, m_window->page);
        card->resize(400, card->heightForWidth(400));
        card->show();
        return card;
    }
    static HistoryThumbnailView* thumb(HistoryItem* card) {
        // The newest build's thumbnail (an older one may still wait for deletion).
        QList<HistoryThumbnailView*> views = card->findChildren<HistoryThumbnailView*>();
        // Walks from the newest child back and returns the first visible thumbnail; if none is
        // visible, returns the last one, or null when there is none.
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            if ((*it)->isVisibleTo(card)) {
                return *it;
            }
        }
        return views.isEmpty() ? nullptr : views.last();
    }

    // Test environment kept for the whole run.
    std::unique_ptr<TestEnvironment> m_env;
    NetworkImageCache* m_images = nullptr;
    TestHttpServer m_server;
    // Temporary directory holding the generated picture and photo and the present.mp4 file.
    QTemporaryDir m_dir;
    std::unique_ptr<ViewHarness> m_window;
};

QTEST_MAIN(HistoryItemTest)
#include "tst_history_item.moc"
