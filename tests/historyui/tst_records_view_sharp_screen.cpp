// The History list on a screen of device pixel ratio 2, where every picture costs four times
// the bytes it costs at ratio 1: a card scrolled away and back shows its picture again from the
// image cache, without a new request.
#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "platform/image/network_image_cache.h"
#include "support/fake_media_players.h"
#include "support/history_views.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

namespace {
constexpr int kRecords = 40;

QByteArray pictureBytes(int seed) {
    QImage image(400, 225, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

QString thumbPath(int i) {
    return QStringLiteral("/thumbs/%1.jpg").arg(i);
}
}  // namespace

class RecordsViewSharpScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(qFuzzyCompare(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0),
                 "the screen's device pixel ratio is not 2");
        UiTestKit::init();
        m_env = std::make_unique<TestEnvironment>();
        for (int i = 0; i < kRecords; ++i) {
            TestHttpResponse picture;
            picture.body = pictureBytes(i);
            picture.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
            m_server.routeResponse("GET", thumbPath(i), picture);
        }
        QVERIFY(m_server.listen());
        // Budgets that hold every picture of this history at ratio 1 (about 22 KiB each) but
        // a quarter of them when each costs four times as much, and no disk cache: only the
        // picture cache can spare the second request.
        NetworkImageCache::Limits limits;
        limits.memoryCacheKiB = 1536;
        limits.bytesCacheKiB = 48;
        m_images = new NetworkImageCache(QString(), limits, this);
        HistoryItemMedia::setCurrent(
            HistoryItemMedia{FakeVideoController::factory(), FakeAudioPreviewPlayer::factory(), m_images});
    }
    void cleanupTestCase() { HistoryViews::resetMedia(); }

    void scrolledBackCardShowsItsPictureWithoutARequest() {
        auto window = ViewHarness::shown(QSize(720, 600));
        auto* layout = new QVBoxLayout(window->page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new HistoryRecordsView(window->page);
        layout->addWidget(view);
        view->setLayoutChoice({HistoryLayoutChoice::Kind::List, 1, 56});
        HistoryRecordsView::Records data;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kRecords; ++i) {
            DownloadHistoryModel r;
            r.id = QString::number(500 + i);
            r.title = QStringLiteral("Clip %1").arg(i);
            r.url = QStringLiteral("https://example.com/v/%1").arg(i);
            r.savePath = QStringLiteral("/nonexistent/clip%1.mp4").arg(i);
            r.thumbnail = m_server.url(thumbPath(i));
            r.status = DownloadStatus::completed;
            r.createdAt = r.updatedAt = now.addSecs(-i);
            data.downloads.append(r);
        }
        view->setRecords(data);
        const auto settled = [view] {
            if (view->isBuilding() || view->cards().isEmpty()) {
                return false;
            }
            for (HistoryItem* card : view->cards()) {
                HistoryThumbnailView* thumb = HistoryViews::thumbnailOf(card);
                if (thumb && thumb->isVisible() && thumb->mode() != HistoryThumbnailView::Mode::Image) {
                    return false;
                }
            }
            return true;
        };
        // A page at a time to the end, every card there showing its picture.
        QScrollBar* bar = view->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        for (int step = 0; step < 100 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->value() + bar->pageStep());
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        }
        QCOMPARE(bar->value(), bar->maximum());
        for (int i = 0; i < kRecords; ++i) {
            QCOMPARE(m_server.requestCount(thumbPath(i)), 1);
        }
        const QString firstId = data.downloads.first().id;
        const auto showsFirst = [view, firstId] {
            const QList<HistoryItem*> cards = view->cards();
            return std::any_of(cards.cbegin(), cards.cend(),
                               [&](HistoryItem* card) { return card->params().download.id == firstId; });
        };
        QVERIFY(!showsFirst());

        // Back at the top the first cards are made again and show their pictures at once.
        bar->setValue(0);
        QTRY_VERIFY(showsFirst());
        QTRY_VERIFY(!view->isBuilding());
        for (HistoryItem* card : view->cards()) {
            HistoryThumbnailView* thumb = HistoryViews::thumbnailOf(card);
            if (thumb && thumb->isVisible()) {
                QCOMPARE(thumb->mode(), HistoryThumbnailView::Mode::Image);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(int(m_server.requests().size()), kRecords);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    TestHttpServer m_server;
    NetworkImageCache* m_images = nullptr;
};

int main(int argc, char** argv) {
    // Before the application exists: every screen then has device pixel ratio 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    RecordsViewSharpScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_records_view_sharp_screen.moc"
