// History with a history like a real one: fifty records, each with a thumbnail of its own
// served over HTTP, shown by the real start-up, the real History page and the app's own image
// cache. It is opened, scrolled through with the wheel and shown again.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QWheelEvent>
#include <array>

#include "e2e_app.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "features/home/presentation/pages/home_navigation.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "support/history_views.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace {
constexpr int kRecords = 50;
constexpr qint64 kFirstId = 1700000000000;

using E2e::click;
using E2e::visibleChild;

QByteArray pictureOf(int index) {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 180, 210));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every card that exists (those in and near the visible range) shows its picture.
bool everyCardShowsItsPicture(const HistoryRecordsView* records) {
    const QList<HistoryItem*> cards = records->cards();
    if (cards.isEmpty()) {
        return false;
    }
    for (HistoryItem* card : cards) {
        const HistoryThumbnailView* thumbnail = HistoryViews::thumbnailOf(card);
        if (!thumbnail || thumbnail->mode() != HistoryThumbnailView::Mode::Image) {
            return false;
        }
    }
    return true;
}

void wheelDown(QWidget* viewport) {
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}
}  // namespace

class ThumbnailsRoadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<E2eApp> m_app;
    std::array<std::unique_ptr<TestHttpServer>, 2> m_servers;
    HomePage* m_page = nullptr;

    static QString pathOf(int index) { return QStringLiteral("/thumbnails/%1.png").arg(index); }
    TestHttpServer& serverOf(int index) const { return *m_servers[size_t(index % 2)]; }

    // The History tab after a click on its sidebar entry, once its records view shows.
    HistoryRecordsView* shownHistory() {
        click(visibleChild<QWidget>(m_page, QStringLiteral("sidebarHistory")));
        HistoryRecordsView* records = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                return m_page->tab() == HomeTab::history &&
                       (records = visibleChild<HistoryRecordsView>(m_page)) != nullptr;
            },
            10000);
        return shown ? records : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        m_app = std::make_unique<E2eApp>();
        for (auto& server : m_servers) {
            server = std::make_unique<TestHttpServer>();
        }
        // The replies wait, so the pictures of the cards built together end together, and the
        // cards scrolled past go before their pictures come.
        for (int i = 0; i < kRecords; ++i) {
            TestHttpResponse picture;
            picture.body = pictureOf(i);
            picture.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
            picture.delayMs = 600;
            serverOf(i).routeResponse("GET", pathOf(i), picture);
        }
        for (auto& server : m_servers) {
            QVERIFY(server->listen());
        }
        QVERIFY(m_app->start(QSize(960, 720)));
        m_page = m_app->page();

        for (int i = 0; i < kRecords; ++i) {
            DownloadHistoryModel record;
            record.id = QString::number(kFirstId + i);
            record.title = QStringLiteral("Clip number %1").arg(i);
            record.thumbnail = serverOf(i).url(pathOf(i));
            record.url = QStringLiteral("https://media.klipvane.test/watch/%1").arg(i);
            record.savePath = QStringLiteral("/nowhere/clip-%1.mp4").arg(i);
            record.format = QStringLiteral("720p");
            record.duration = 30 + i;
            record.progress = 100;
            record.status = DownloadStatus::completed;
            record.createdAt = QDateTime::fromMSecsSinceEpoch(kFirstId + i * 1000, Qt::UTC);
            record.updatedAt = record.createdAt;
            TestTasks::waitFor(DownloadHistoryRepository::instance().insert(record));
        }
        TestTasks::waitFor(CubitProvider::of<HistoryCubit>(m_page)->loadDownloads());
    }

    void cleanupTestCase() { m_app.reset(); }

    void everyThumbnailShowsWhileScrolledAndShownAgain() {
        HistoryRecordsView* records = shownHistory();
        QVERIFY(records);
        QTRY_COMPARE(records->recordCount(), kRecords);
        QTRY_VERIFY_WITH_TIMEOUT(everyCardShowsItsPicture(records), 20000);

        // Down with the wheel: cards are released behind and built ahead while their pictures
        // are on the way.
        QScrollBar* bar = records->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        for (int step = 0; step < 200 && bar->value() < bar->maximum(); ++step) {
            const int before = bar->value();
            wheelDown(records->viewport());
            QVERIFY(bar->value() - before < records->viewport()->height());  // no record skipped
            QTRY_VERIFY(!records->isBuilding());
        }
        QCOMPARE(bar->value(), bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(everyCardShowsItsPicture(records), 20000);
        bar->setValue(0);
        QTRY_VERIFY_WITH_TIMEOUT(everyCardShowsItsPicture(records), 20000);

        // Away and back: the pictures come from memory at once.
        click(visibleChild<QWidget>(m_page, QStringLiteral("sidebarHome")));
        QTRY_COMPARE(m_page->tab(), HomeTab::home);
        records = shownHistory();
        QVERIFY(records);
        QTRY_VERIFY_WITH_TIMEOUT(everyCardShowsItsPicture(records), 20000);

        // Each picture was fetched over HTTP by the app's cache at most once: the shown ones
        // once, those of cards scrolled past before their transfer had a connection never.
        QSet<QString> shown;
        for (const HistoryItem* card : records->cards()) {
            shown.insert(card->params().download.thumbnail.value_or(QString()));
        }
        for (int i = 0; i < kRecords; ++i) {
            const int count = serverOf(i).requestCount(pathOf(i));
            QVERIFY2(count <= 1, qPrintable(QString::number(i)));
            if (shown.contains(serverOf(i).url(pathOf(i)))) {
                QCOMPARE(count, 1);
            }
        }
    }
};

QTEST_MAIN(ThumbnailsRoadTest)
#include "tst_thumbnails_road.moc"
