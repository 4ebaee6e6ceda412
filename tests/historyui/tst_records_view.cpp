#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "support/fake_media_players.h"
#include "support/history_views.h"
#include "support/layout_faults.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

using Kind = HistoryLayoutChoice::Kind;
Q_DECLARE_METATYPE(HistoryLayoutChoice::Kind)

namespace {
// Completed records, alternately video and audio, newest first; their files do not exist.
QList<DownloadHistoryModel> records(int count) {
    QList<DownloadHistoryModel> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        DownloadHistoryModel r;
        r.id = QString::number(100000 + i);
        r.title = QStringLiteral("Clip %1").arg(i);
        r.url = QStringLiteral("https://example.com/v/%1").arg(i);
        r.savePath = QStringLiteral("/nonexistent/clip%1.%2").arg(i).arg(i % 2 ? "mp3" : "mp4");
        r.format = QStringLiteral("720p");
        r.fileSize = 1024 * 1024;
        r.progress = 100;
        r.status = DownloadStatus::completed;
        r.createdAt = r.updatedAt = QDateTime::currentDateTimeUtc();
        list.append(r);
    }
    return list;
}
}  // namespace

class RecordsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        HistoryViews::useFakeMedia();
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }
    void init() {
        m_window = ViewHarness::shown(QSize(720, 600));
        auto* layout = new QVBoxLayout(m_window->page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new HistoryRecordsView(m_window->page);
        layout->addWidget(m_view);
        QTest::qWait(10);
    }
    void cleanup() { m_window.reset(); }

    void layouts_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::newRow("list") << Kind::List << 1;
        QTest::newRow("row grid") << Kind::RowGrid << 3;
        QTest::newRow("masonry") << Kind::Masonry << 2;
    }

    // A long history builds the cards near the visible range only, none of them with a
    // player; scrolling to the end builds the last ones and lets the first ones go.
    void layouts() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        const int videos = FakeVideoController::created();
        const int audios = FakeAudioPreviewPlayer::created();
        m_view->setLayoutChoice({kind, columns, kind == Kind::List ? 56 : 50});
        HistoryRecordsView::Records data;
        data.downloads = records(1000);
        m_view->setRecords(data);
        QCoreApplication::processEvents();
        const int first = int(m_view->cards().size());
        QVERIFY2(first > 0 && first < 60, qPrintable(QString::number(first)));
        QCOMPARE(m_view->cards().first()->params().download.id, data.downloads.first().id);
        // The whole history is scrollable, placed by estimated heights.
        QVERIFY(m_view->widget()->height() > 1000 / columns * 80);

        QScrollBar* bar = m_view->verticalScrollBar();
        for (int step = 0; step < 200 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        const QString lastId = data.downloads.last().id;
        QTRY_VERIFY(m_view->card(lastId));
        HistoryItem* last = m_view->card(lastId);
        const QRect seen(0, bar->value(), m_view->viewport()->width(), m_view->viewport()->height());
        QVERIFY(seen.intersects(last->geometry()));
        QVERIFY(last->geometry().bottom() <= m_view->widget()->height());
        QTRY_VERIFY(!m_view->card(data.downloads.first().id));
        QVERIFY(m_view->cards().size() < 80);
        QCOMPARE(FakeVideoController::created(), videos);
        QCOMPARE(FakeAudioPreviewPlayer::created(), audios);

        // The cards do not overlap.
        const QList<HistoryItem*> cards = m_view->cards();
        for (int i = 0; i < cards.size(); ++i) {
            for (int j = i + 1; j < cards.size(); ++j) {
                QVERIFY(!cards[i]->geometry().intersects(cards[j]->geometry()));
            }
        }
    }

    void lastCardReachable_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("unequal");
        const struct {
            const char* name;
            Kind kind;
            int columns;
            QList<int> counts;
        } layouts[] = {
            {"list", Kind::List, 1, {999, 1000}},
            {"row grid 2", Kind::RowGrid, 2, {999, 1000, 1001}},
            {"row grid 3", Kind::RowGrid, 3, {1000, 1001, 1002}},
            {"masonry 2", Kind::Masonry, 2, {999, 1000, 1001}},
            {"masonry 3", Kind::Masonry, 3, {999, 1000, 1001}},
        };
        for (const auto& layout : layouts) {
            for (int count : layout.counts) {
                for (bool unequal : {false, true}) {
                    QTest::addRow("%s x %d, %s", layout.name, count, unequal ? "unequal" : "equal")
                        << layout.kind << layout.columns << count << unequal;
                }
            }
        }
    }

    // Scrolled to its end, in every layout and whether the records divide by the columns or
    // not, the lowest card lies wholly inside the canvas and on screen, and the canvas ends
    // exactly the layout's spacing below it: nothing is cut off and nothing is blank.
    void lastCardReachable() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        QFETCH(int, count);
        QFETCH(bool, unequal);
        HistoryRecordsView::Records data;
        data.downloads = records(count);
        if (unequal) {
            // Wrapped titles and failed records: heights no estimate foresees.
            for (int i = 0; i < count; ++i) {
                if (i % 5 == 3 || i == count - 2) {
                    data.downloads[i].title = QStringLiteral(
                                                  "A much longer title that wraps onto a second line "
                                                  "and a third one at these widths, number %1")
                                                  .arg(i);
                }
                if (i % 11 == 4) {
                    data.downloads[i].status = DownloadStatus::failed;
                }
            }
        }
        m_view->setLayoutChoice({kind, columns, kind == Kind::List ? 56 : 50});
        m_view->setRecords(data);
        QCoreApplication::processEvents();
        QScrollBar* bar = m_view->verticalScrollBar();
        QWidget* canvas = m_view->widget();
        // The cards at the end, the lowest first.
        const auto lowest = [&]() -> HistoryItem* {
            HistoryItem* found = nullptr;
            for (HistoryItem* card : m_view->cards()) {
                if (!found || card->geometry().bottom() > found->geometry().bottom()) {
                    found = card;
                }
            }
            return found;
        };
        const int trailing = kind == Kind::List      ? 0
                             : kind == Kind::RowGrid ? HistoryLayout::kRowGap
                                                     : HistoryLayout::kMasonryGap;
        // Gone to the end once, as with the scroll bar's handle dragged down, and left alone
        // until the view has built and measured what is there: every card there is at its
        // height, the canvas reaches just below the lowest of them and the view is still at
        // its end, however the heights measured on the way moved it.
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isBuilding(), 20000);
        const auto settledAtEnd = [&]() -> QString {
            HistoryItem* last = m_view->card(data.downloads.last().id);
            HistoryItem* low = lowest();
            if (!last || !low) {
                return QStringLiteral("the last card is not built");
            }
            for (HistoryItem* card : m_view->cards()) {
                if (card->height() != card->heightForWidth(card->width())) {
                    return QStringLiteral("a card is not at its height yet");
                }
            }
            const int end = low->geometry().bottom() + 1 + trailing + HistoryLayout::kPadding;
            if (canvas->height() != end) {
                return QStringLiteral("canvas %1, lowest card ends at %2 (want %3)")
                    .arg(canvas->height())
                    .arg(low->geometry().bottom() + 1)
                    .arg(end);
            }
            return bar->value() == bar->maximum() ? QString() : QStringLiteral("not at the end");
        };
        QCOMPARE(settledAtEnd(), QString());

        const QRect shown(0, bar->value(), m_view->viewport()->width(), m_view->viewport()->height());
        const QRect whole(QPoint(0, 0), canvas->size());
        for (HistoryItem* card : {m_view->card(data.downloads.last().id), lowest()}) {
            QVERIFY2(
                whole.contains(card->geometry()),
                qPrintable(QStringLiteral("%1 in %2").arg(card->geometry().bottom()).arg(canvas->height())));
            QVERIFY2(shown.contains(card->geometry()), qPrintable(QStringLiteral("bottom %1, view ends at %2")
                                                                      .arg(card->geometry().bottom())
                                                                      .arg(shown.bottom())));
            QVERIFY(card->isVisible());
        }
    }

    // The masonry's end as the user sees it, 999 cards of unequal heights in two columns, at
    // the narrow widths: the lowest card whole above the bottom padding.
    void masonryEndRenders_data() { ViewRows::addWidthThemeRows(); }
    void masonryEndRenders() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window->window->resize(width, 640);
        ThemeScope::set(m_window->window.get(), dark ? AppTheme::dark() : AppTheme::light());
        HistoryRecordsView::Records data;
        data.downloads = records(999);
        for (int i = 3; i < data.downloads.size(); i += 5) {
            data.downloads[i].title =
                QStringLiteral("A much longer title that wraps onto a second line, %1").arg(i);
        }
        m_view->setLayoutChoice({Kind::Masonry, 2, 50});
        m_view->setRecords(data);
        QScrollBar* bar = m_view->verticalScrollBar();
        QTRY_VERIFY(!m_view->isBuilding());
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isBuilding(), 20000);
        HistoryItem* last = m_view->card(data.downloads.last().id);
        QVERIFY(last && last->geometry().bottom() < m_view->widget()->height());
        QCOMPARE(bar->value(), bar->maximum());
        const QImage image = m_window->shot(
            QStringLiteral("history_masonry_end_%1_%2.png").arg(width).arg(ViewRows::themeName(dark)));
        QVERIFY(!image.isNull());
    }

    // At any offset, in every layout, the cards on screen are those of the records placed
    // there, keyed by their record. A scroll step builds nothing beyond the screen; the cards
    // ahead follow on the next turns of the event loop.
    void rightCardsAtEveryOffset() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        m_view->setLayoutChoice({kind, columns, kind == Kind::List ? 56 : 50});
        HistoryRecordsView::Records data;
        data.downloads = records(2000);
        for (int i = 0; i < data.downloads.size(); i += 7) {
            data.downloads[i].title = QStringLiteral(
                                          "A much longer title that wraps onto a second line at "
                                          "these widths, number %1")
                                          .arg(i);
        }
        m_view->setRecords(data);
        QCoreApplication::processEvents();
        QScrollBar* bar = m_view->verticalScrollBar();

        const auto screen = [&] {
            return QRect(0, bar->value(), m_view->viewport()->width(), m_view->viewport()->height());
        };
        // What is wrong on screen now; empty when every record placed there shows its own
        // card at its place, at its measured height, over no other.
        const auto wrongOnScreen = [&]() -> QString {
            QList<QRect> shown;
            for (int i = 0; i < data.downloads.size(); ++i) {
                const QString& id = data.downloads[i].id;
                const QRect place = m_view->cardGeometry(id);
                if (!place.intersects(screen())) {
                    continue;
                }
                HistoryItem* card = m_view->card(id);
                if (!card || !card->isVisible()) {
                    return QStringLiteral("no card for %1").arg(i);
                }
                if (card->params().download.id != id ||
                    card->params().download.title != data.downloads[i].title) {
                    return QStringLiteral("card %1 shows another record").arg(i);
                }
                if (card->geometry().height() != card->heightForWidth(card->width())) {
                    return QStringLiteral("card %1 is not at its height").arg(i);
                }
                for (const QRect& other : std::as_const(shown)) {
                    if (other.intersects(place)) {
                        return QStringLiteral("card %1 overlaps another").arg(i);
                    }
                }
                shown << place;
            }
            return shown.isEmpty() ? QStringLiteral("nothing shown") : QString();
        };
        QTRY_COMPARE(wrongOnScreen(), QString());
        QList<int> offsets;
        for (int offset = 53; offset < bar->maximum(); offset += bar->pageStep() * 7 + 53) {
            offsets << offset;
        }
        offsets << bar->maximum() << bar->maximum() / 2 << 1 << 0;
        for (int offset : std::as_const(offsets)) {
            const int before = bar->value();
            bar->setValue(qMin(offset, bar->maximum()));
            if (bar->value() > before + 3 * m_view->viewport()->height()) {
                // The step itself built nothing below the screen.
                const QRect seen = screen();
                for (HistoryItem* card : m_view->cards()) {
                    QVERIFY2(card->geometry().top() <= seen.bottom(), qPrintable(QString::number(offset)));
                }
            }
            QTRY_COMPARE(wrongOnScreen(), QString());
        }
        // Then the cards ahead are built too.
        bar->setValue(bar->maximum() / 3);
        const QRect seen = screen();
        QTRY_VERIFY(
            std::any_of(data.downloads.cbegin(), data.downloads.cend(), [&](const DownloadHistoryModel& r) {
                const QRect place = m_view->cardGeometry(r.id);
                return place.top() > seen.bottom() + seen.height() / 2 && m_view->card(r.id);
            }));
    }
    void rightCardsAtEveryOffset_data() { layouts_data(); }

    // Silent reloads keep every card that exists; an open preview keeps its card (and player)
    // while it is scrolled far away.
    void cardsKeepTheirIdentity() {
        HistoryRecordsView::Records data;
        data.downloads = records(400);
        m_view->setLayoutChoice({Kind::List, 1, 56});
        m_view->setRecords(data);
        QCoreApplication::processEvents();
        HistoryItem* audio = m_view->card(data.downloads[1].id);
        HistoryItem* video = m_view->card(data.downloads[2].id);
        QVERIFY(audio && video);
        QPointer<HistoryItem> watchVideo(video);
        audio->togglePreview();
        QVERIFY(audio->audioPlayer());
        QPointer<AudioPreviewPlayer> player(audio->audioPlayer());

        data.downloads[1].title = QStringLiteral("Renamed");
        m_view->setRecords(data);
        QCOMPARE(m_view->card(data.downloads[1].id), audio);
        QCOMPARE(audio->params().download.title, std::optional<QString>(QStringLiteral("Renamed")));

        QScrollBar* bar = m_view->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QTRY_VERIFY(!watchVideo);  // an ordinary card goes
        QCOMPARE(m_view->card(data.downloads[1].id), audio);
        QVERIFY(player);
        bar->setValue(0);
        QCoreApplication::processEvents();
        QCOMPARE(m_view->card(data.downloads[1].id), audio);
        QVERIFY(audio->showAudioPreview());
    }

    // Cards of every shape (a missing file under an Edit button, a failure with its Retry, a
    // download under way; one and two rows of tags) in the list and the grids at the window
    // widths of 640, 720 and 960: each is placed at the height its content needs, nothing in
    // it is cut off, and the last one ends inside the scrolled content.
    void cardsHoldTheirContent_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("width");
        for (const int width : ViewRows::widths()) {
            QTest::addRow("list-%d", width) << Kind::List << 1 << width;
            QTest::addRow("masonry2-%d", width) << Kind::Masonry << 2 << width;
            QTest::addRow("rowgrid2-%d", width) << Kind::RowGrid << 2 << width;
            if (width >= 960) {
                QTest::addRow("masonry3-%d", width) << Kind::Masonry << 3 << width;
            }
        }
    }
    void cardsHoldTheirContent() {
        QFETCH(Kind, kind);
        QFETCH(int, columns);
        QFETCH(int, width);
        m_window->window->resize(width, 640);
        HistoryRecordsView::Records data;
        data.downloads = records(13);
        for (int i = 0; i < data.downloads.size(); ++i) {
            DownloadHistoryModel& r = data.downloads[i];
            r.title = QStringLiteral("Clip 17000000%1").arg(i, 5, 10, QLatin1Char('0'));
            r.savePath = QStringLiteral("/nonexistent/clip%1.mp4").arg(i);
            r.status = i % 3 == 1   ? DownloadStatus::failed
                       : i % 3 == 2 ? DownloadStatus::downloading
                                    : DownloadStatus::completed;
            if (i % 2 == 0) {
                r.duration = 3725;
                r.fileSize = 12 * 1024 * 1024;
            } else {
                r.fileSize = 0;
            }
        }
        // The last card fails: the end of the grid has to hold its Retry line.
        data.downloads.last().status = DownloadStatus::failed;
        m_view->setLayoutChoice({kind, columns, kind == Kind::List ? 56 : 50});
        m_view->setRecords(data);
        QScrollBar* bar = m_view->verticalScrollBar();
        QTRY_VERIFY(m_view->card(data.downloads.first().id));
        for (int step = 0; step < 50 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(m_view->card(data.downloads.last().id));
        // The completed cards learn that their files are gone and show the badge.
        QTRY_VERIFY(m_view->card(data.downloads.last().id)
                        ->findChild<QWidget*>(QStringLiteral("historyFailureLine")));
        for (HistoryItem* card : m_view->cards()) {
            if (card->isCompleted()) {
                QTRY_VERIFY(card->findChild<QWidget*>(QStringLiteral("historyMissingBadge")));
            }
        }
        settleViews();
        for (int step = 0; step < 50 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        settleViews();
        QStringList faults;
        for (HistoryItem* card : m_view->cards()) {
            const QString id = card->params().download.id;
            if (card->height() != card->heightForWidth(card->width())) {
                faults << QStringLiteral("%1 placed %2 tall, needs %3")
                              .arg(id)
                              .arg(card->height())
                              .arg(card->heightForWidth(card->width()));
            }
            for (const QString& fault : LayoutFaults::outsideParents(card)) {
                faults << id + QStringLiteral(": ") + fault;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        HistoryItem* last = m_view->card(data.downloads.last().id);
        QVERIFY(last->geometry().bottom() < m_view->widget()->height());
        m_window->shot(
            QStringLiteral("history_records_fit_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // A long history scrolled to its middle, one audio bar open and one video still opening,
    // at the narrow widths. With KLIPVANE_SCREENSHOT_DIR set, the pictures are written there.
    void rendersAtNarrowWidths_data() { ViewRows::addWidthThemeRows(); }
    void rendersAtNarrowWidths() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window->window->resize(width, 640);
        ThemeScope::set(m_window->window.get(), dark ? AppTheme::dark() : AppTheme::light());
        QTemporaryDir dir;
        const QString opening = dir.filePath(QStringLiteral("opening.mp4"));
        QFile file(opening);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("data");
        file.close();
        FakeVideoController::pendingPaths().append(opening);
        HistoryRecordsView::Records data;
        data.downloads = records(300);
        data.downloads[100].savePath = opening;
        m_view->setLayoutChoice({Kind::List, 1, 56});
        m_view->setRecords(data);
        QCoreApplication::processEvents();
        m_view->scrollToRecord(data.downloads[100].id);
        QTRY_VERIFY(m_view->card(data.downloads[100].id) && m_view->card(data.downloads[101].id));
        m_view->card(data.downloads[101].id)->togglePreview();
        HistoryItem* video = m_view->card(data.downloads[100].id);
        // Its player has not answered yet: the placeholder stands in for the picture.
        video->togglePreview();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(video->findChild<QWidget*>(QStringLiteral("historyVideoLoading")));
        QTest::qWait(100);  // the cards grow, the list places them again
        QScrollBar* bar = m_view->verticalScrollBar();
        bar->setValue(m_view->cardGeometry(data.downloads[100].id).top() - 16);
        QTest::qWait(50);
        QVERIFY(video->height() > 250);
        const QImage image = m_window->window->grab().toImage();
        QVERIFY(!image.isNull());
        for (HistoryItem* card : m_view->cards()) {
            QVERIFY(card->width() <= width);
        }
        const QString shots = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            image.save(shots +
                       QStringLiteral("/history_records_%1_%2.png").arg(width).arg(dark ? "dark" : "light"));
        }
        FakeVideoController::pendingPaths().clear();
    }

private:
    std::unique_ptr<ViewHarness> m_window;
    HistoryRecordsView* m_view = nullptr;
};

QTEST_MAIN(RecordsViewTest)
#include "tst_records_view.moc"
