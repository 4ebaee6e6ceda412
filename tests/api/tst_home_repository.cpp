#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "features/home/data/datasources/home_remote_datasource_impl.h"
#include "features/home/data/repositories/home_repository_impl.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/di/app_state_observer.h"
#include "infrastructure/di/injections.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/network/api_client_handler.h"
#include "infrastructure/network/request_signature_interceptor.h"
#include "platform/core/crypto.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

using namespace std::chrono_literals;

namespace {
constexpr char secret[] = "s3cr3t-key";
const QByteArray validReply =
    R"({"message":"Success","status":200,"data":{"id":"v1","title":"Clip","best_url":"https:\/\/cdn.example\/v.mp4"}})";

// What the backend checks: the signature recomputed from what arrived. Answers 401 when it
// does not match, so a test sees a failure instead of a silently unsigned request.
bool signatureIsValid(const TestHttpRequest& request) {
    const QString path = RequestSignatureInterceptor::normalizePath(request.path);
    const QString canonical = QString::fromLatin1(request.method) + QLatin1Char('|') +
                              (request.query.isEmpty() ? path : path + QLatin1Char('?') + request.query) +
                              QLatin1Char('|') + QString::fromUtf8(request.header("x-install-id")) +
                              QLatin1Char('|') + QString::fromUtf8(request.header("x-request-timestamp")) +
                              QLatin1Char('|') + QString::fromUtf8(request.header("x-request-nonce"));
    const QByteArray expected = Crypto::hmacSha256Hex(secret, canonical.toUtf8()).toLatin1();
    return !request.header("x-request-signature").isEmpty() &&
           request.header("x-request-signature") == expected;
}

enum class Site { generic, tiktok, reddit, dailymotion, youtube, threads, pornhub, soundcloud, instagram };

QCoro::Task<FailureOr<DownloaderEntity>> resolve(const HomeCubit& cubit, Site site, QString link) {
    const HomeCubitUsecases& u = cubit.usecases();
    switch (site) {
        case Site::generic:
            return u.getDownloadVideoUsecase->call(link);
        case Site::tiktok:
            return u.getTiktokVideoUsecase->call(link);
        case Site::reddit:
            return u.getRedditVideoUsecase->call(link);
        case Site::dailymotion:
            return u.getDailymotionVideoUsecase->call(link);
        case Site::youtube:
            return u.getYoutubeVideoUsecase->call(link);
        case Site::threads:
            return u.getThreadsVideoUsecase->call(link);
        case Site::pornhub:
            return u.getPornhubVideoUsecase->call(link);
        case Site::soundcloud:
            return u.getSoundcloudVideoUsecase->call(link);
        case Site::instagram:
            return u.getInstagramVideoUsecase->call(link);
    }
    return u.getDownloadVideoUsecase->call(link);
}

// Everything the log received: every line and stack of both channels, and the request logger's
// boxes read back as one text with their wrapping undone (a secret cut at a row's end shows
// there whole).
QString everything(const LogCapture& log) {
    QStringList parts;
    QString unwrapped;
    for (const LogRecord& record : log.records()) {
        parts << record.line << record.stack;
        unwrapped += record.line.startsWith(QStringLiteral("║ ")) ? record.line.mid(2) : QStringLiteral("\n");
    }
    return parts.join(QLatin1Char('\n')) + QLatin1Char('\n') + unwrapped;
}

// The kind and message of a result, for table comparisons: "ok", "server:<message>",
// "timeout", "network".
QString outcome(const FailureOr<DownloaderEntity>& result) {
    if (result) {
        return QStringLiteral("ok");
    }
    switch (result.error().kind()) {
        case Failure::Kind::server:
            return QStringLiteral("server:") + result.error().message();
        case Failure::Kind::timeout:
            return QStringLiteral("timeout");
        case Failure::Kind::network:
            return QStringLiteral("network");
    }
    return {};
}
}  // namespace

Q_DECLARE_METATYPE(Site)
Q_DECLARE_METATYPE(HttpErrorKind)

class HomeRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        QVERIFY(m_server.listen());
    }

    void init() {
        m_env = std::make_unique<TestEnvironment>();
        AppConfig::reset();
        AppConfig::setFlavor(Flavor::production);
        AppConfig::setBaseUrl(m_server.url(QStringLiteral("/api")));
        AppConfig::setAppName(QStringLiteral("Klipvane"));
        AppConfig::setRequestSignatureSecret(QString::fromLatin1(secret));
        sl.reset();
        TestTasks::waitFor(Injections::init());
        m_server.clearRequests();
    }

    void cleanup() {
        CubitBase::setObserver(nullptr);
        sl.reset();
        AppConfig::reset();
        m_env.reset();
    }

    void everyUseCasePostsTheLinkToItsPathSigned_data() {
        QTest::addColumn<Site>("site");
        QTest::addColumn<QString>("path");
        QTest::newRow("generic") << Site::generic << "/api/downloader";
        QTest::newRow("tiktok") << Site::tiktok << "/api/tiktok/download";
        QTest::newRow("reddit") << Site::reddit << "/api/reddit/download";
        QTest::newRow("dailymotion") << Site::dailymotion << "/api/dailymotion/download";
        QTest::newRow("youtube") << Site::youtube << "/api/youtube";
        QTest::newRow("threads") << Site::threads << "/api/threads/download";
        QTest::newRow("pornhub") << Site::pornhub << "/api/pornhub/download";
        QTest::newRow("soundcloud") << Site::soundcloud << "/api/soundcloud/download";
        QTest::newRow("instagram") << Site::instagram << "/api/instagram/download";
    }
    void everyUseCasePostsTheLinkToItsPathSigned() {
        QFETCH(Site, site);
        QFETCH(QString, path);
        m_server.route("*", path, [](const TestHttpRequest& request) {
            if (!signatureIsValid(request)) {
                return TestHttpResponse::json(R"({"message":"bad signature"})", 401);
            }
            return TestHttpResponse::json(validReply);
        });
        const QString link = QStringLiteral("https://site.example/watch?v=1&t=2 ünï");
        const auto cubit = sl.get<HomeCubit>();
        const FailureOr<DownloaderEntity> result = TestTasks::waitFor(resolve(*cubit, site, link));

        QCOMPARE(outcome(result), QStringLiteral("ok"));
        QCOMPARE(result->message, QStringLiteral("Success"));
        QCOMPARE(result->data.title, std::optional(QStringLiteral("Clip")));
        const QList<TestHttpRequest> requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        const TestHttpRequest& request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        QVERIFY(request.header("content-type").startsWith("application/json"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 QJsonObject({{QStringLiteral("url"), link}}));
        QCOMPARE(QString::fromUtf8(request.header("x-install-id")),
                 m_env->preferences()
                     .getString(QString::fromLatin1(RequestSignatureInterceptor::installIdKey))
                     .value_or(QString()));
    }

    void repliesAndErrorStatusesMapToResultsOrFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("json");  // the reply's content type
        QTest::addColumn<QString>("expected");
        QTest::newRow("200 valid") << 200 << validReply << true << "ok";
        QTest::newRow("201 valid") << 201 << validReply << true << "ok";
        QTest::newRow("200 valid after a byte-order mark")
            << 200 << "\xEF\xBB\xBF" + validReply << true << "ok";
        QTest::newRow("200 status field says error")
            << 200 << QByteArray(R"({"message":"x","status":500,"data":{}})") << true << "ok";
        QTest::newRow("200 message missing")
            << 200 << QByteArray(R"({"status":200,"data":{}})") << true << "network";
        QTest::newRow("200 message a number")
            << 200 << QByteArray(R"({"message":1,"status":200,"data":{}})") << true << "network";
        QTest::newRow("200 data missing")
            << 200 << QByteArray(R"({"message":"","status":200})") << true << "network";
        QTest::newRow("200 carousel item without id")
            << 200 << QByteArray(R"({"message":"","status":200,"data":{"carousel":[{"best_url":"u"}]}})")
            << true << "network";
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << true << "network";
        QTest::newRow("200 empty body") << 200 << QByteArray() << true << "network";
        QTest::newRow("200 JSON sent as text") << 200 << validReply << false << "network";
        QTest::newRow("404 message") << 404 << QByteArray(R"({"message":"Video not found"})") << true
                                     << "server:Video not found";
        QTest::newRow("400 empty message") << 400 << QByteArray(R"({"message":""})") << true << "server:";
        QTest::newRow("404 message a number") << 404 << QByteArray(R"({"message":404})") << true << "network";
        QTest::newRow("404 plain text") << 404 << QByteArray("Not Found") << false << "network";
        QTest::newRow("429 no body") << 429 << QByteArray() << false << "network";
        QTest::newRow("499 message") << 499 << QByteArray(R"({"message":"m"})") << true << "server:m";
        QTest::newRow("500 message") << 500 << QByteArray(R"({"message":"m"})") << true << "timeout";
        QTest::newRow("503 message") << 503 << QByteArray(R"({"message":"m"})") << true << "timeout";
        QTest::newRow("502 plain text") << 502 << QByteArray("Bad Gateway") << false << "timeout";
    }
    void repliesAndErrorStatusesMapToResultsOrFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, json);
        QFETCH(QString, expected);
        m_server.routeResponse(
            "POST", "/api/downloader",
            json ? TestHttpResponse::json(body, status) : TestHttpResponse::text(body, status));
        const auto result = TestTasks::waitFor(
            sl.get<GetDownloadVideoUsecase>()->call(QStringLiteral("https://x.example/a")));
        QCOMPARE(outcome(result), expected);
    }

    void transportErrorsMapToTimeoutOrNetwork_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no reply: receive time-out") << "silent"
                                                    << "timeout";
        QTest::newRow("connect time-out") << "connect-stall"
                                          << "timeout";
        QTest::newRow("connection refused") << "refused"
                                            << "network";
        QTest::newRow("closed without reply") << "hang-up"
                                              << "network";
        QTest::newRow("trickling reply: the total deadline") << "trickle"
                                                             << "timeout";
    }
    void transportErrorsMapToTimeoutOrNetwork() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        HttpOptions options;
        options.baseUrl = m_server.url(QStringLiteral("/api"));
        options.timeouts.connect = 300ms;
        options.timeouts.receive = 300ms;
        TestHttpServer stalled;
        if (setup == QLatin1String("silent")) {
            TestHttpResponse silent;
            silent.delayMs = -1;
            m_server.routeResponse("POST", "/api/downloader", silent);
        } else if (setup == QLatin1String("hang-up")) {
            TestHttpResponse hangUp;
            hangUp.closeWithoutReply = true;
            m_server.routeResponse("POST", "/api/downloader", hangUp);
        } else if (setup == QLatin1String("refused")) {
            options.baseUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(TestHttpServer::closedPort());
        } else if (setup == QLatin1String("connect-stall")) {
            QVERIFY(stalled.listenStalled());
            options.baseUrl = stalled.url(QStringLiteral("/api"));
        } else if (setup == QLatin1String("trickle")) {
            // One byte every 10 ms: each re-arms the receive limit, only the total one ends it.
            TestHttpResponse trickle = TestHttpResponse::json(validReply + QByteArray(4000, ' '));
            trickle.bytesPerSecond = 100;
            m_server.routeResponse("POST", "/api/downloader", trickle);
            options.timeouts.total = 1000ms;
        }
        HomeRepositoryImpl repository(
            std::make_shared<HomeRemoteDatasourceImpl>(std::make_shared<HttpClient>(options)));
        QElapsedTimer clock;
        clock.start();
        const auto result =
            TestTasks::waitFor(repository.downloadVideo(QStringLiteral("https://x.example/a")));
        QCOMPARE(outcome(result), expected);
        QCOMPARE_LT(clock.elapsed(), 5000);
    }

    void everyBackendRequestIsBounded() {
        const HttpOptions& options = sl.get<HttpClient>()->options();
        QCOMPARE(options.timeouts.total, std::optional<std::chrono::milliseconds>(60s));
        QCOMPARE(options.maxBodyBytes, std::optional<qint64>(4 * 1024 * 1024));
        QVERIFY(options.sameOriginRedirectsOnly);
    }

    void anOverLargeReplyFailsQuicklyWithABoundedLog_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
        QTest::newRow("chunked") << true;
    }
    void anOverLargeReplyFailsQuicklyWithABoundedLog() {
        QFETCH(bool, chunked);
        CubitBase::setObserver(std::make_shared<AppStateObserver>());
        const QByteArray title(6 * 1024 * 1024, 'x');
        TestHttpResponse large = TestHttpResponse::json(
            "{\"message\":\"Success\",\"status\":200,\"data\":{\"best_url\":\"u\",\"title\":\"" + title +
            "\"}}");
        large.chunked = chunked;
        m_server.routeResponse("POST", "/api/downloader", large);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        const auto cubit = sl.get<HomeCubit>();
        TestTasks::waitFor(cubit->downloadVideo(QStringLiteral("https://x.example/a")));
        QCOMPARE_LT(clock.elapsed(), 5000);
        QCOMPARE(cubit->state(), HomeState(HomeError{HomeErrorType::generic, std::nullopt}));
        QVERIFY(log.contains(QStringLiteral("larger than")));
        QCOMPARE_LT(everything(log).size(), 64 * 1024);
    }

    void aRedirectToAnotherOriginSendsNothingThere_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void aRedirectToAnotherOriginSendsNothingThere() {
        QFETCH(int, status);
        TestHttpServer other;  // another port on the same host: another origin
        QVERIFY(other.listen());
        other.routeResponse("*", "/api/downloader", TestHttpResponse::json(validReply));
        const auto redirectTo = [status](const QString& target) {
            TestHttpResponse moved = TestHttpResponse::json(R"({"message":"moved"})", status);
            moved.headers.append({"Location", target.toUtf8()});
            return moved;
        };
        m_server.routeResponse("POST", "/api/downloader",
                               redirectTo(other.url(QStringLiteral("/api/downloader"))));
        const auto usecase = sl.get<GetDownloadVideoUsecase>();
        QCOMPARE(outcome(TestTasks::waitFor(usecase->call(QStringLiteral("https://x.example/a")))),
                 QStringLiteral("network"));
        QCOMPARE(other.requests().size(), 0);

        // Within the backend's own origin a redirect is still followed.
        m_server.routeResponse("POST", "/api/tiktok/download",
                               redirectTo(m_server.url(QStringLiteral("/api/moved"))));
        m_server.routeResponse("*", "/api/moved", TestHttpResponse::json(validReply));
        QCOMPARE(outcome(TestTasks::waitFor(
                     sl.get<GetTiktokVideoUsecase>()->call(QStringLiteral("https://tiktok.com/@a/video/1")))),
                 QStringLiteral("ok"));
    }

    // The secret as a server might echo it: many times, at every offset, so some copy always
    // straddles the end of a logged row.
    void theSecretAppearsInNoOutput_data() {
        QString echoed;
        for (int pad = 0; pad < 40; ++pad) {
            echoed += QString(pad, QLatin1Char('x')) + QString::fromLatin1(secret);
        }
        const QByteArray text = echoed.toUtf8();
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("400 message") << 400 << "{\"message\":\"" + text + "\"}";
        QTest::newRow("500 body") << 500 << "{\"message\":\"" + text + "\"}";
        QTest::newRow("200 title")
            << 200
            << "{\"message\":\"ok\",\"status\":200,\"data\":{\"best_url\":\"u\",\"title\":\"" + text + "\"}}";
        // Two bytes a character: the echoes lie where a large body's logged head is cut.
        const QByteArray wide = QString(2540, QChar(0x0434)).toUtf8() + text;
        QTest::newRow("400 message after Cyrillic") << 400 << "{\"message\":\"" + wide + "\"}";
    }
    void theSecretAppearsInNoOutput() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CubitBase::setObserver(std::make_shared<AppStateObserver>());
        m_server.routeResponse("POST", "/api/downloader", TestHttpResponse::json(body, status));
        LogCapture log;
        const auto cubit = sl.get<HomeCubit>();
        TestTasks::waitFor(cubit->downloadVideo(QStringLiteral("https://x.example/a")));
        QVERIFY(!cubit->state().isLoading());
        QVERIFY(log.contains(QStringLiteral("***")));  // the echo was logged, masked
        QVERIFY(!everything(log).contains(QString::fromLatin1(secret)));
        // Nor a part of it, left by a cut after the masking.
        QVERIFY(!everything(log).contains(QString::fromLatin1(secret).left(5)));
    }

    void aMediaUrlsUserInfoIsNeverLogged() {
        CubitBase::setObserver(std::make_shared<AppStateObserver>());
        const QString media = QStringLiteral("http://klip:pa55word@127.0.0.1:9/v.mp4");
        QJsonObject data{{QStringLiteral("best_url"), media},
                         {QStringLiteral("title"), QString(200, QLatin1Char('t'))},
                         {QStringLiteral("thumbnail"), media + QStringLiteral(".jpg")}};
        const QJsonObject reply{{QStringLiteral("message"), QStringLiteral("ok")},
                                {QStringLiteral("status"), 200},
                                {QStringLiteral("data"), data}};
        m_server.routeResponse("POST", "/api/downloader",
                               TestHttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        LogCapture log;
        const auto cubit = sl.get<HomeCubit>();
        TestTasks::waitFor(cubit->downloadVideo(QStringLiteral("https://x.example/a")));
        Logger::out(QStringLiteral("🔍 [Download Debug] model.url: ") + media);
        // The record keeps what it needs to fetch (and retry) the media.
        QVERIFY(cubit->state().success());
        QCOMPARE(cubit->state().success()->result.data.bestUrl, std::optional(media));
        const QString all = everything(log);
        QVERIFY(all.contains(QStringLiteral("127.0.0.1:9/v.mp4")));
        QVERIFY(!all.contains(QStringLiteral("pa55word")));
        QVERIFY(!all.contains(QStringLiteral("klip:")));
    }

    void errorKindsMap_data() {
        QTest::addColumn<HttpErrorKind>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connection timeout") << HttpErrorKind::ConnectionTimeout << "timeout";
        QTest::newRow("send timeout") << HttpErrorKind::SendTimeout << "timeout";
        QTest::newRow("receive timeout") << HttpErrorKind::ReceiveTimeout << "timeout";
        QTest::newRow("bad certificate") << HttpErrorKind::BadCertificate << "network";
        QTest::newRow("cancelled") << HttpErrorKind::Cancelled << "network";
        QTest::newRow("connection error") << HttpErrorKind::ConnectionError << "network";
        QTest::newRow("unknown") << HttpErrorKind::Unknown << "network";
        QTest::newRow("bad response without reply") << HttpErrorKind::BadResponse << "network";
    }
    void errorKindsMap() {
        QFETCH(HttpErrorKind, kind);
        QFETCH(QString, expected);
        QCOMPARE(outcome(std::unexpected(HomeRepositoryImpl::mapHttpError(HttpError(kind)))), expected);
    }

    void signingFailureIsANetworkFailureAndSendsNothing() {
        m_env->preferences().setFailWrites(true);
        m_server.routeResponse("POST", "/api/downloader", TestHttpResponse::json(validReply));
        const auto usecase = sl.get<GetDownloadVideoUsecase>();
        QCOMPARE(outcome(TestTasks::waitFor(usecase->call(QStringLiteral("a")))), QStringLiteral("network"));
        m_env->preferences().setFailWrites(false);  // the failed load is kept for the process
        QCOMPARE(outcome(TestTasks::waitFor(usecase->call(QStringLiteral("a")))), QStringLiteral("network"));
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/downloader")), 0);
    }

    void baseUrlOutsideApiSendsUnsignedRequests() {
        AppConfig::setBaseUrl(m_server.baseUrl());
        m_env->preferences().setFailReads(true);  // an unsigned request never reads them
        m_server.routeResponse("POST", "/downloader", TestHttpResponse::json(validReply));
        const auto result = TestTasks::waitFor(sl.get<GetDownloadVideoUsecase>()->call(QStringLiteral("a")));
        QCOMPARE(outcome(result), QStringLiteral("ok"));
        const TestHttpRequest request = m_server.requests().value(0);
        for (const char* name :
             {"x-install-id", "x-request-timestamp", "x-request-nonce", "x-request-signature"}) {
            QVERIFY2(!request.headers.contains(name), name);
        }
    }

    void requestLoggerShowsSignatureHeadersButNeverTheSecret() {
        m_server.route("POST", "/api/downloader", [](const TestHttpRequest&) {
            return TestHttpResponse::json(R"({"message":"nope"})", 404);
        });
        LogCapture log;
        const auto result = TestTasks::waitFor(
            sl.get<GetDownloadVideoUsecase>()->call(QStringLiteral("https://x.example/a")));
        QCOMPARE(outcome(result), QStringLiteral("server:nope"));
        const QStringList lines = log.lines(LogChannel::Stdout);
        const QString all = lines.join(QLatin1Char('\n'));
        const TestHttpRequest request = m_server.requests().value(0);
        QVERIFY(all.contains(QStringLiteral("x-request-signature: ") +
                             QString::fromLatin1(request.header("x-request-signature"))));
        QVERIFY(all.contains(QStringLiteral("x-install-id: ")));
        QVERIFY(all.contains(QStringLiteral("\"url\": \"https://x.example/a\"")));
        QVERIFY(all.contains(QStringLiteral("nope")));
        QVERIFY(!all.contains(QString::fromLatin1(secret)));
        for (const QString& line : lines) {
            QVERIFY2(line.size() <= 90, qPrintable(line));
        }
    }

    void homeCubitLookupsShareTheUseCases() {
        const auto first = sl.get<HomeCubit>();
        const auto second = sl.get<HomeCubit>();
        QVERIFY(first != second);
        QVERIFY(first->usecases() == second->usecases());
        QVERIFY(first->usecases().getTiktokVideoUsecase);
        QVERIFY(first->usecases().getInstagramVideoUsecase);
        QCOMPARE(first->usecases().getYoutubeVideoUsecase, sl.get<GetYoutubeVideoUsecase>());
        QCOMPARE(sl.get<HttpClient>(), sl.get<HttpClient>());
        QCOMPARE(sl.get<HttpClient>()->options().baseUrl, m_server.url(QStringLiteral("/api")));
    }

private:
    TestHttpServer m_server;
    std::unique_ptr<TestEnvironment> m_env;
};

QTEST_GUILESS_MAIN(HomeRepositoryTest)
#include "tst_home_repository.moc"
