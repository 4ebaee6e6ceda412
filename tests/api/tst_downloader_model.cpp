/*
 * Tests decoding of the downloader reply. parse turns test JSON into an object or aborts the run,
 * reply wraps a data object in a valid envelope, and each test feeds the result to
 * DownloaderModel::fromJson. The tests cover full decoding, truncation of numbers, rejection of
 * implausible lengths and counts, carousel presence, nulls, malformed shapes reporting the
 * offending key, value equality of entities and failures, and which URL schemes count as
 * fetchable.
 */
#include <QJsonDocument>
#include <QTest>

#include "features/home/data/models/downloader_model.h"
#include "infrastructure/network/failure.h"
#include "infrastructure/network/json_reader.h"
#include "platform/network/fetchable_url.h"

namespace {
QJsonObject parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // qFatal stops the whole run, so a typo in a test's JSON is never mistaken for a decoding
        // failure.
        qFatal("bad test JSON: %s", json.constData());
    }
    return document.object();
}

// A valid reply whose "data" is `data`.
QJsonObject reply(const QByteArray& data) {
    // e.g. reply("{}") gives {"message":"ok","status":200,"data":{}}.
    return parse("{\"message\":\"ok\",\"status\":200,\"data\":" + data + "}");
}
}  // namespace

class DownloaderModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // URLs are written with JSON's "\/" escape: moc reads "//" in a raw string as a comment.
    void decodesAFullReply() {
        // Mixes fractional and oversized numbers with unknown keys, to check that extra keys are
        // ignored and that whole-number fields are truncated.
        const DownloaderModel model = DownloaderModel::fromJson(parse(R"({
            "message": "Success", "status": 200.9, "extra": [1, 2],
            "data": {
                "id": "abc", "best_url": "https:\/\/cdn/v.mp4", "proxy_url": "/tiktok/stream?id=abc",
                "title": "T", "description": "D", "thumbnail": "https:\/\/cdn/t.jpg", "duration": 12.7,
                "uploader_id": "u1", "uploader": "U", "channel": "C", "channel_id": "c1",
                "view_count": 3000000000, "like_count": 42.99, "upload_date": "20240102",
                "webpage_url": "https:\/\/site/p", "extractor": "TikTok", "unknown": {"x": 1},
                "carousel": [
                    {"id": "1", "best_url": "https:\/\/cdn/1.mp4", "duration": 12.7, "width": 720.6, "height": 1280},
                    {"id": "2", "best_url": "https:\/\/cdn/2.jpg", "title": null, "thumbnail": "https:\/\/cdn/2t.jpg"}
                ]
            }})"));
        QCOMPARE(model.message, QStringLiteral("Success"));
        QCOMPARE(model.status, 200);
        const DataDownloaderEntity& data = model.data;
        QCOMPARE(data.id, std::optional(QStringLiteral("abc")));
        QCOMPARE(data.bestUrl, std::optional(QStringLiteral("https://cdn/v.mp4")));
        QCOMPARE(data.proxyUrl, std::optional(QStringLiteral("/tiktok/stream?id=abc")));
        // Whole-number fields drop the fraction: duration 12.7 becomes 12, like_count 42.99
        // becomes 42 and status 200.9 becomes 200, while 3000000000, beyond 32 bits, is kept.
        QCOMPARE(data.duration, std::optional<qint64>(12));
        QCOMPARE(data.viewCount, std::optional<qint64>(3000000000LL));
        QCOMPARE(data.likeCount, std::optional<qint64>(42));
        QCOMPARE(data.uploadDate, std::optional(QStringLiteral("20240102")));
        QCOMPARE(data.extractor, std::optional(QStringLiteral("TikTok")));
        QVERIFY(data.carousel.has_value());
        QCOMPARE(data.carousel->size(), 2);
        const CarouselEntity first = data.carousel->at(0);
        // A carousel item's duration keeps its fraction, unlike the item-level duration, while
        // width 720.6 still truncates to 720.
        QCOMPARE(first.duration, std::optional(12.7));
        QCOMPARE(first.width, std::optional<qint64>(720));
        QCOMPARE(first.height, std::optional<qint64>(1280));
        const CarouselEntity second = data.carousel->at(1);
        // A null title and a missing duration both decode as absent.
        QCOMPARE(second.title, std::nullopt);
        QCOMPARE(second.duration, std::nullopt);
        QCOMPARE(second.bestUrl, QStringLiteral("https://cdn/2.jpg"));
    }

    void numbersLoseTheirFractionTowardsZero_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole") << QByteArray("404") << qint64(404);
        QTest::newRow("fraction") << QByteArray("200.9") << qint64(200);
        QTest::newRow("negative fraction") << QByteArray("-3.7") << qint64(-3);
        // 2e2 is a JSON number equal to 200, so exponent notation is accepted.
        QTest::newRow("exponent") << QByteArray("2e2") << qint64(200);
        // Values beyond the 64-bit range saturate at the largest qint64 rather than wrapping.
        QTest::newRow("beyond 64 bits") << QByteArray("1e30") << std::numeric_limits<qint64>::max();
    }
    void numbersLoseTheirFractionTowardsZero() {
        QFETCH(QByteArray, status);
        QFETCH(qint64, expected);
        // Only status varies; message and data are the smallest valid values.
        const auto model =
            DownloaderModel::fromJson(parse("{\"message\":\"\",\"status\":" + status + ",\"data\":{}}"));
        QCOMPARE(model.status, expected);
    }

    // A length or a count that no real item has (negative, wrapped, beyond any real one) is
    // unknown: absent, so the sheet hides it and the record stores no duration.
    void absurdLengthsAndCountsAreUnknown_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        const auto row = [](const char* name, const char* key, const char* value) {
            QTest::newRow(name) << QByteArray(key) << QByteArray(value);
        };
        row("duration 1e308", "duration", "1e308");
        row("duration 2^63", "duration", "9223372036854775808");
        row("duration -1", "duration", "-1");
        // 604801 is one second over a week.
        row("duration over a week", "duration", "604801");
        row("view count 2^63", "view_count", "9223372036854775808");
        // 1e13 is a whole number but still too large for a view count.
        row("view count beyond any real one", "view_count", "1e13");
        row("like count -1", "like_count", "-1");
        row("carousel duration 1e308", "carousel.duration", "1e308");
        row("carousel duration -0.5", "carousel.duration", "-0.5");
        row("carousel width -1", "carousel.width", "-1");
        row("carousel height 2^63", "carousel.height", "9223372036854775808");
    }
    void absurdLengthsAndCountsAreUnknown() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const bool inCarousel = key.startsWith("carousel.");
        // mid(9) strips the "carousel." prefix; e.g. carousel.width with -1 gives the member
        // "width":-1 inside an item that has the required id and best_url.
        const QByteArray member = "\"" + key.mid(inCarousel ? 9 : 0) + "\":" + value;
        const auto model = DownloaderModel::fromJson(
            reply(inCarousel ? "{\"carousel\":[{\"id\":\"1\",\"best_url\":\"u\"," + member + "}]}"
                             : "{" + member + "}"));
        const DataDownloaderEntity& data = model.data;
        // Only the field under test is set, so all three checks hold: the other two are absent
        // anyway.
        if (inCarousel) {
            const CarouselEntity& item = data.carousel->at(0);
            QCOMPARE(item.duration, std::nullopt);
            QCOMPARE(item.width, std::nullopt);
            QCOMPARE(item.height, std::nullopt);
        } else {
            QCOMPARE(data.duration, std::nullopt);
            QCOMPARE(data.viewCount, std::nullopt);
            QCOMPARE(data.likeCount, std::nullopt);
        }
    }

    void carouselAbsentNullOrEmpty_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("size");  // -1: no list
        QTest::newRow("absent") << QByteArray("{}") << -1;
        // null and an absent key both give no list, while [] gives a present, empty one.
        QTest::newRow("null") << QByteArray("{\"carousel\":null}") << -1;
        QTest::newRow("empty") << QByteArray("{\"carousel\":[]}") << 0;
    }
    void carouselAbsentNullOrEmpty() {
        QFETCH(QByteArray, data);
        QFETCH(int, size);
        const auto model = DownloaderModel::fromJson(reply(data));
        // has_value separates no list from an empty one, and size is read only when a list exists.
        QCOMPARE(model.data.carousel.has_value(), size >= 0);
        if (size >= 0) {
            QCOMPARE(model.data.carousel->size(), size);
        }
    }

    void nullOptionalFieldsAreAbsent() {
        const auto model = DownloaderModel::fromJson(
            reply(R"({"id":null,"best_url":null,"duration":null,"view_count":null,"extractor":null})"));
        // An all-null reply equals a default entity, so null decodes exactly like an absent key.
        QCOMPARE(model.data, DataDownloaderEntity{});
    }

    void wrongShapesFail_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        auto row = [](const char* name, const char* json, const char* key) {
            QTest::newRow(name) << QByteArray(json) << QString::fromLatin1(key);
        };
        // Required envelope fields must be present with the right type, and null counts as the
        // wrong type.
        row("message missing", R"({"status":200,"data":{}})", "message");
        row("message a number", R"({"message":1,"status":200,"data":{}})", "message");
        row("message null", R"({"message":null,"status":200,"data":{}})", "message");
        row("status missing", R"({"message":"","data":{}})", "status");
        row("status a string", R"({"message":"","status":"200","data":{}})", "status");
        row("data missing", R"({"message":"","status":200})", "data");
        row("data null", R"({"message":"","status":200,"data":null})", "data");
        row("data an array", R"({"message":"","status":200,"data":[]})", "data");
        // Optional item fields may be absent or null, but a present value of the wrong type still
        // fails.
        row("item id a number", R"({"message":"","status":200,"data":{"id":7}})", "id");
        row("duration a string", R"({"message":"","status":200,"data":{"duration":"12"}})", "duration");
        row("best_url a bool", R"({"message":"","status":200,"data":{"best_url":true}})", "best_url");
        row("carousel an object", R"({"message":"","status":200,"data":{"carousel":{}}})", "carousel");
        // A wrong element inside the carousel reports the list's key, not an index.
        row("carousel element a string", R"({"message":"","status":200,"data":{"carousel":["x"]}})",
            "carousel");
        // Inside a carousel item, id and best_url are required.
        row("carousel id missing", R"({"message":"","status":200,"data":{"carousel":[{"best_url":"u"}]}})",
            "id");
        row("carousel best_url missing", R"({"message":"","status":200,"data":{"carousel":[{"id":"1"}]}})",
            "best_url");
        row("carousel width a string",
            R"({"message":"","status":200,"data":{"carousel":[{"id":"1","best_url":"u","width":"7"}]}})",
            "width");
    }
    void wrongShapesFail() {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        try {
            DownloaderModel::fromJson(parse(json));
            // Reached only when fromJson returned normally, which counts as a failure here.
            QFAIL("decoded a reply that breaks the format");
        } catch (const JsonFormatError& error) {
            // The error carries the key that broke the format, which is compared against the row.
            QCOMPARE(error.key(), key);
        }
    }

    void entitiesCompareByValue() {
        const auto a =
            DownloaderModel::fromJson(reply(R"({"id":"1","carousel":[{"id":"c","best_url":"u"}]})"));
        auto b = DownloaderModel::fromJson(reply(R"({"id":"1","carousel":[{"id":"c","best_url":"u"}]})"));
        // The comparison goes through the base DownloaderEntity, so equality covers the data down
        // to each carousel item.
        QCOMPARE(static_cast<const DownloaderEntity&>(a), static_cast<const DownloaderEntity&>(b));
        (*b.data.carousel)[0].duration = 1.5;
        QVERIFY(!(static_cast<const DownloaderEntity&>(a) == static_cast<const DownloaderEntity&>(b)));
    }

    void failuresCompareByKindAndMessage() {
        QCOMPARE(Failure(ServerFailure(QStringLiteral("x"))), Failure(ServerFailure(QStringLiteral("x"))));
        QVERIFY(
            !(Failure(ServerFailure(QStringLiteral("x"))) == Failure(ServerFailure(QStringLiteral("y")))));
        // The kind matters: a server failure whose message equals the network failure's message is
        // still different.
        QVERIFY(!(Failure(ServerFailure(QStringLiteral("network"))) == Failure(NetworkFailure())));
        QCOMPARE(TimeoutFailure().message(), QStringLiteral("timeout"));
        QCOMPARE(NetworkFailure().message(), QStringLiteral("network"));
        QCOMPARE(ServerFailure::fromJson(parse(R"({"message":"Not found","code":4})")).message(),
                 QStringLiteral("Not found"));
        // A non-string message makes ServerFailure::fromJson throw the same format error as the
        // model does.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, ServerFailure::fromJson(parse(R"({"message":404})")));
    }

    void onlyHttpAndHttpsUrlsAreFetchable_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("https") << "https://cdn.example/v.mp4?x=1" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/v.mp4" << true;
        // The scheme check ignores case.
        QTest::newRow("upper-case scheme") << "HTTPS://cdn.example/v.mp4" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:video/mp4;base64,AAAA" << false;
        QTest::newRow("ftp") << "ftp://host/v.mp4" << false;
        QTest::newRow("custom") << "concat:a.mp4|b.mp4" << false;
        // A relative path, like the proxy_url form, is not fetchable by itself.
        QTest::newRow("relative") << "/tiktok/stream?id=1" << false;
        // A web scheme without a host is rejected too.
        QTest::newRow("no host") << "https:///v.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyHttpAndHttpsUrlsAreFetchable() {
        QFETCH(QString, url);
        QFETCH(bool, fetchable);
        QCOMPARE(isFetchableUrl(url), fetchable);
        // fetchableUrl agrees with isFetchableUrl, giving a value only for fetchable input.
        QCOMPARE(fetchableUrl(std::optional(url)).has_value(), fetchable);
    }
};

// Runs without a GUI application, since decoding needs none.
QTEST_GUILESS_MAIN(DownloaderModelTest)
#include "tst_downloader_model.moc"
