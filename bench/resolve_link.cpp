// Resolves one link end to end through the app's own chain (HomeCubit's use case, repository,
// data source, signed API client) against a stand-in backend on 127.0.0.1 that checks the
// signature the way the real one does, then times repeated resolutions.
//
//   ./build/bench/bench_resolve_link [link] [--site generic|tiktok|reddit|dailymotion|youtube|
//                                            threads|pornhub|soundcloud|instagram] [--runs N]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/di/injections.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/network/request_signature_interceptor.h"
#include "platform/core/crypto.h"
#include "platform/logging/logger.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace {
// The same secret signs on both sides. AppConfig hands it to the client below, and backend() uses
// it to recompute the expected signature.
const QByteArray demoSecret = "bench-demo-secret";

void print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
}

// Maps a site name to its route under /api: generic gives /downloader, youtube gives /youtube, and
// any other name gives /<site>/download, so tiktok gives /tiktok/download.
QString sitePath(const QString& site) {
    if (site == QLatin1String("generic")) {
        return QStringLiteral("/downloader");
    }
    if (site == QLatin1String("youtube")) {
        return QStringLiteral("/youtube");
    }
    return QLatin1Char('/') + site + QStringLiteral("/download");
}

// Picks the use case named by site. Any name not listed, including generic, falls through to
// getDownloadVideoUsecase.
QCoro::Task<FailureOr<DownloaderEntity>> resolve(const HomeCubitUsecases& u, const QString& site,
                                                 QString link) {
    if (site == QLatin1String("tiktok"))
        return u.getTiktokVideoUsecase->call(link);
    if (site == QLatin1String("reddit"))
        return u.getRedditVideoUsecase->call(link);
    if (site == QLatin1String("dailymotion"))
        return u.getDailymotionVideoUsecase->call(link);
    if (site == QLatin1String("youtube"))
        return u.getYoutubeVideoUsecase->call(link);
    if (site == QLatin1String("threads"))
        return u.getThreadsVideoUsecase->call(link);
    if (site == QLatin1String("pornhub"))
        return u.getPornhubVideoUsecase->call(link);
    if (site == QLatin1String("soundcloud"))
        return u.getSoundcloudVideoUsecase->call(link);
    if (site == QLatin1String("instagram"))
        return u.getInstagramVideoUsecase->call(link);
    return u.getDownloadVideoUsecase->call(link);
}

// The stand-in backend: 401 unless the signature checks out, else a reply about the link.
TestHttpResponse backend(const TestHttpRequest& request) {
    // Rebuilds the canonical string as method|path[?query]|install id|timestamp|nonce, joined by
    // '|'. The path goes through the interceptor's own normalizePath, and "?query" is added only
    // when a query is present, so there is never a bare trailing '?'.
    const QString path = RequestSignatureInterceptor::normalizePath(request.path);
    const QString canonical =
        QStringList{QString::fromLatin1(request.method),
                    request.query.isEmpty() ? path : path + QLatin1Char('?') + request.query,
                    QString::fromUtf8(request.header("x-install-id")),
                    QString::fromUtf8(request.header("x-request-timestamp")),
                    QString::fromUtf8(request.header("x-request-nonce"))}
            .join(QLatin1Char('|'));
    // The signature header must equal the lowercase-hex HMAC-SHA256 of the canonical string under
    // demoSecret, compared as bytes. Any difference returns 401.
    if (request.header("x-request-signature") !=
        Crypto::hmacSha256Hex(demoSecret, canonical.toUtf8()).toLatin1()) {
        return TestHttpResponse::json(R"({"message":"Invalid request signature"})", 401);
    }
    // Takes "url" from the JSON body. A missing field or a body that is not JSON yields an empty
    // link, so the title becomes "Demo clip for ".
    const QString link =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("url")).toString();
    // Fixed data: one item with a duration of 12.7 s and a carousel holding a single 3.5 s entry.
    const QJsonObject data{
        {QStringLiteral("id"), QStringLiteral("demo-1")},
        {QStringLiteral("title"), QStringLiteral("Demo clip for ") + link},
        {QStringLiteral("best_url"), QStringLiteral("https://cdn.example/demo-1.mp4")},
        {QStringLiteral("duration"), 12.7},
        {QStringLiteral("extractor"), QStringLiteral("demo")},
        {QStringLiteral("carousel"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")},
                                {QStringLiteral("best_url"), QStringLiteral("https://cdn.example/c1.jpg")},
                                {QStringLiteral("duration"), 3.5}}}},
    };
    // The reply wraps the data in a message/status/data envelope, with status 200 inside the body.
    const QJsonObject reply{{QStringLiteral("message"), QStringLiteral("Success")},
                            {QStringLiteral("status"), 200},
                            {QStringLiteral("data"), data}};
    return TestHttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString link = QStringLiteral("https://www.example.com/watch/123");
    QString site = QStringLiteral("generic");
    int runs = 200;
    // Drops the program name. Any argument that is not a recognised flag with a value is taken as
    // the link, and a later one replaces an earlier one.
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--site") && i + 1 < args.size()) {
            site = args[++i];
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            // A non-numeric or non-positive --runs value becomes 1.
            runs = qMax(1, args[++i].toInt());
        } else {
            link = args[i];
        }
    }

    TestEnvironment env;  // preferences (the install id) stay in memory
    TestHttpServer server;
    if (!server.listen()) {
        print(QStringLiteral("could not listen on 127.0.0.1"));
        return 1;
    }
    // Only POST on the one path for the chosen site is routed, such as POST /api/downloader for
    // generic.
    server.route("POST", QStringLiteral("/api") + sitePath(site), backend);

    // The configuration is set before Injections::init() runs. The base URL is the server's /api
    // prefix, so the use case's request reaches the route registered above.
    AppConfig::setFlavor(Flavor::production);
    AppConfig::setBaseUrl(server.url(QStringLiteral("/api")));
    AppConfig::setAppName(QStringLiteral("Klipvane"));
    AppConfig::setRequestSignatureSecret(QString::fromLatin1(demoSecret));
    TestTasks::waitFor(Injections::init());
    const auto cubit = sl.get<HomeCubit>();

    print(
        QStringLiteral("Resolving %1 through the %2 use case against %3").arg(link, site, server.baseUrl()));
    // The first resolution is checked and printed in detail, and a failure exits with 1 before any
    // timing.
    const FailureOr<DownloaderEntity> result = TestTasks::waitFor(resolve(cubit->usecases(), site, link));
    if (!result) {
        print(QStringLiteral("Failed: ") + result.error().toString());
        return 1;
    }
    // value(0) takes the first recorded request, which comes from the resolution above. If nothing
    // was recorded, it yields a default-constructed request.
    const TestHttpRequest sent = server.requests().value(0);
    print(QStringLiteral("Server saw: %1 %2 body %3")
              .arg(QString::fromLatin1(sent.method), sent.path, QString::fromUtf8(sent.body)));
    print(QStringLiteral("Signature checked by the server: x-install-id=%1 x-request-signature=%2")
              .arg(QString::fromLatin1(sent.header("x-install-id")),
                   QString::fromLatin1(sent.header("x-request-signature"))));
    print(QStringLiteral("Result: ") + result->toString());

    // Timing: the request logger would dominate, so it stays quiet here.
    Logger::setConsoleEnabled(false);
    // Each timed run covers one full signed round trip, waited on synchronously. The first failure
    // ends the bench with exit code 1.
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto again = TestTasks::waitFor(resolve(cubit->usecases(), site, link));
        times.append(timer.nsecsElapsed() / 1e6);
        if (!again) {
            print(QStringLiteral("Run %1 failed: ").arg(i) + again.error().toString());
            return 1;
        }
    }
    // Reads percentiles from the sorted list by index. With 200 runs, the median is times[100],
    // p90 is times[180], and max is the last entry. With 1 run, all three are times[0]. For an
    // even count, the upper middle value is reported as the median.
    std::sort(times.begin(), times.end());
    print(QStringLiteral("%1 signed resolutions over loopback: median %2 ms, p90 %3 ms, max %4 ms")
              .arg(runs)
              .arg(times[times.size() / 2], 0, 'f', 2)
              .arg(times[static_cast<int>(times.size() * 0.9)], 0, 'f', 2)
              .arg(times.last(), 0, 'f', 2));
    return 0;
}
