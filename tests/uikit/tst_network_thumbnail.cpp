/*
 * Checks that NetworkThumbnail fetches a picture over HTTP from a local TestHttpServer and shows
 * it in place of its placeholder. A second view of the same URL shows the picture at once without
 * a new request. A missing path, a body that is not an image, or a non-HTTP URL leaves the grey
 * placeholder in place. The server, its two routes and a generated 80x60 PNG are set up once in
 * initTestCase and shared by every test.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "infrastructure/shared/views/network_thumbnail.h"
#include "platform/logging/logger.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"

// The sheets' thumbnails come through the shared image cache from a local server.
class NetworkThumbnailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        m_env = std::make_unique<TestEnvironment>();
        // makeImage returns an empty path on failure, and the message names ffmpeg as the tool
        // that makes the picture.
        const QString png = MediaFixtures::makeImage(m_dir.filePath(QStringLiteral("thumb.png")), 80, 60);
        QVERIFY2(!png.isEmpty(), "ffmpeg could not make the picture");
        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TestHttpResponse image;
        image.body = file.readAll();
        image.headers = {{"Content-Type", "image/png"}};
        m_server.routeResponse("GET", QStringLiteral("/thumb.png"), image);
        m_server.routeResponse("GET", QStringLiteral("/junk.png"), TestHttpResponse::text("not a picture"));
        QVERIFY(m_server.listen());
    }

    void aPictureReplacesThePlaceholderAndIsKept() {
        const QString url = m_server.url(QStringLiteral("/thumb.png"));
        NetworkThumbnail first(url, QSize(100, 75), NetworkThumbnail::Placeholder::playBox);
        QTRY_VERIFY(first.hasImage());
        // A thumbnail built again for the same picture (a sheet's rebuild) shows it at once.
        const int fetched = m_server.requestCount(QStringLiteral("/thumb.png"));
        NetworkThumbnail again(url, QSize(100, 75), NetworkThumbnail::Placeholder::playBox);
        QVERIFY(again.hasImage());
        QCOMPARE(m_server.requestCount(QStringLiteral("/thumb.png")), fetched);
    }

    void whatCannotBeShownKeepsThePlaceholder_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("not found") << m_server.url(QStringLiteral("/missing.png"));
        QTest::newRow("not a picture") << m_server.url(QStringLiteral("/junk.png"));
        QTest::newRow("not a web URL") << QStringLiteral("file:///etc/hostname");
    }
    void whatCannotBeShownKeepsThePlaceholder() {
        QFETCH(QString, url);
        m_server.clearRequests();
        NetworkThumbnail view(url, QSize(80, 80), NetworkThumbnail::Placeholder::greyBox);
        // For the HTTP rows, the test waits until the server has seen a request. The file URL is
        // expected to make none, so its condition holds at once.
        QTRY_VERIFY(m_server.requests().size() > 0 || !url.startsWith(QLatin1String("http")));
        // The extra 50 ms lets a late reply arrive before the test asserts that there is still no
        // image.
        QTest::qWait(50);
        QVERIFY(!view.hasImage());
        const QImage shot = view.grab().toImage();
        // The centre pixel of the 80x80 view must be the greyBox placeholder colour.
        QCOMPARE(QColor(shot.pixel(40, 40)), QColor(0xE0, 0xE0, 0xE0));
    }

private:
    // Members are destroyed in reverse order, so the server and the temporary directory go before
    // the test environment.
    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_dir;
    TestHttpServer m_server;
};

QTEST_MAIN(NetworkThumbnailTest)
#include "tst_network_thumbnail.moc"
