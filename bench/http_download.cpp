// Direct download throughput of HttpClient against curl, on the same files served by
// TestHttpServer from its own thread on 127.0.0.1 (plain HTTP and HTTPS with a self-signed
// certificate made at start, which both clients are told to trust), plus the peak memory
// of a download.
//
//   bench_http_download [--runs N] [--sizes 100,1024] [--schemes http,https] [--no-busy]
//
// Every HttpClient download runs in a child process of its own (this program again, with
// --child), so its peak RSS (VmHWM) is that of one download and nothing else.
#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "platform/logging/logger.h"
#include "platform/network/http_client.h"
#include "support/test_http_server.h"
#include "support/test_tls.h"
#include "support/test_tls_file_server.h"

namespace {
// Bytes in one MiB, used to size the files and to turn seconds into MiB/s.
constexpr qint64 kMiB = 1024 * 1024;

// Reads this process's peak resident memory in kB. A line such as "VmHWM:   123456 kB" gives
// "123456 kB" after the 6-character label is cut and trimmed, and 123456 as its first word.
// Returns -1 when the file cannot be read or has no such line.
qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Keeps the thread busy like a heavy UI: every 16 ms, about 12 ms of work.
void keepBusy(QTimer& timer) {
    // The handler spins until 12 ms of wall time have passed, checking the clock after every
    // thousand steps; the volatile sink keeps the loop from being removed. It runs on the timer's
    // own thread, so events queued for that thread wait behind it.
    QObject::connect(&timer, &QTimer::timeout, [] {
        QElapsedTimer spent;
        spent.start();
        volatile quint64 sink = 0;
        while (spent.nsecsElapsed() < 12'000'000) {
            for (int i = 0; i < 1000; ++i) {
                sink = sink + quint64(i) * 2654435761u;
            }
        }
    });
    // With a 16 ms interval and a 12 ms handler, about a quarter of each period is left for other
    // events.
    timer.start(16);
}

// Runs in the child process. It does a warm-up download and then the measured one, and prints one
// line "size seconds peakKb reports firstUseMs" for runClient to parse. It stores its status in
// *exitCode and quits the event loop, which ends app.exec() in runChild.
QCoro::Task<> childDownload(QString url, QString out, bool busy, int* exitCode) {
    QTimer busyTimer;
    if (busy) {
        keepBusy(busyTimer);
    }
    HttpClient client;
    // The network thread and its manager start on first use; that one-time cost is reported
    // apart, so the figures compare transfers as curl's own timing does.
    HttpRequest warmup;
    warmup.path = url.left(url.indexOf(QLatin1Char('/'), 8)) + QStringLiteral("/warmup");
    QElapsedTimer firstUse;
    firstUse.start();
    const HttpResult warm = co_await client.download(warmup, out);
    const double firstUseMs = firstUse.nsecsElapsed() / 1e6;
    // The warm-up file is removed so the measured download writes the same path afresh and the
    // size printed below is only its own.
    QFile::remove(out);
    HttpRequest request;
    request.path = url;
    // -2 differs from every percent the callback can compute (-1 when the total is unknown,
    // otherwise 0 to 100), so the first report always sets the text.
    int lastPercent = -2;
    qint64 reports = 0;
    QString statusText;
    QElapsedTimer clock;
    clock.start();
    const HttpResult result = co_await client.download(request, out, [&](qint64 received, qint64 total) {
        // What a progress view does: a percent, a text when it changes.
        ++reports;
        // For example, 52,428,800 of 104,857,600 bytes gives 50; the value is -1 while the total
        // is not known.
        const int percent = total > 0 ? int(received * 100 / total) : -1;
        if (percent != lastPercent) {
            lastPercent = percent;
            statusText = QStringLiteral("Downloading... %1%").arg(percent);
        }
    });
    const double seconds = clock.nsecsElapsed() / 1e9;
    busyTimer.stop();
    // A failed warm-up fails the run as well; when both downloads fail, the warm-up's error is the
    // one printed.
    if (!warm || !result) {
        std::fprintf(stderr, "download failed: %s\n",
                     qPrintable(!warm ? warm.error().toString() : result.error().toString()));
        *exitCode = 1;
    } else {
        // VmHWM of this child covers the warm-up and the download together, and nothing from the
        // parent or from other runs.
        std::printf("%lld %.6f %lld %lld %.1f\n", QFileInfo(out).size(), seconds, peakRssKb(), reports,
                    firstUseMs);
        *exitCode = 0;
    }
    QCoreApplication::quit();
}

// Arguments: program, --child, url, out, busy or idle, and optionally the CA file. exitCode starts
// at 2 and stays 2 unless the download coroutine sets it.
int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    const QStringList args = app.arguments();
    int exitCode = 2;
    if (args.size() > 5) {
        // An https run: the server's certificate as the one trusted authority, verified in
        // full, as curl --cacert does.
        QFile pem(args.at(5));
        if (!pem.open(QIODevice::ReadOnly)) {
            return 2;
        }
        // Set as the process default before the download starts, so connections that use the
        // default configuration trust only this certificate.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates({QSslCertificate(&pem, QSsl::Pem)});
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    // The zero-length timer starts the coroutine from inside app.exec(), so its
    // QCoreApplication::quit has a loop to end. The captured locals live until exec returns.
    QTimer::singleShot(0, [&] { childDownload(args.at(2), args.at(3), args.at(4) == "busy", &exitCode); });
    app.exec();
    return exitCode;
}

// The figures of one run. curl reports neither a peak nor a first use, so its samples keep -1 and
// 0.
struct Sample {
    double mibPerSecond = 0;
    qint64 peakKb = -1;
    double firstUseMs = 0;
};

// The -w format makes curl print the bytes received and the total seconds. For https, curl trusts
// only caFile and is held to HTTP/1.1. A run fails after 10 minutes, on a nonzero exit, or when
// the size is not the one expected. For example, 100 MiB in 0.25 s gives 400 MiB/s.
std::optional<Sample> runCurl(const QString& url, const QString& out, qint64 size, const QString& caFile) {
    QProcess curl;
    QStringList args{"-s", "-o", out, "-w", "%{size_download} %{time_total}"};
    if (!caFile.isEmpty()) {
        args << "--cacert" << caFile << "--http1.1";
    }
    curl.start(QStringLiteral("curl"), args << url);
    if (!curl.waitForFinished(600'000) || curl.exitCode() != 0) {
        return std::nullopt;
    }
    const QList<QByteArray> parts = curl.readAllStandardOutput().trimmed().split(' ');
    QFile::remove(out);
    if (parts.value(0).toLongLong() != size) {
        return std::nullopt;
    }
    return Sample{size / double(kMiB) / parts.value(1).toDouble(), -1, 0};
}

// Starts this program again with --child. The child's output words 0, 1, 2 and 4 are size,
// seconds, peak kB and first-use ms; word 3, the report count, is not read here. On failure the
// child's stderr is passed on.
std::optional<Sample> runClient(const QString& url, const QString& out, qint64 size, bool busy,
                                const QString& caFile) {
    QProcess child;
    QStringList args{"--child", url, out, busy ? QStringLiteral("busy") : QStringLiteral("idle")};
    if (!caFile.isEmpty()) {
        args << caFile;
    }
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s", child.readAllStandardError().constData());
        return std::nullopt;
    }
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    QFile::remove(out);
    if (parts.value(0).toLongLong() != size) {
        return std::nullopt;
    }
    return Sample{size / double(kMiB) / parts.value(1).toDouble(), parts.value(2).toLongLong(),
                  parts.value(4).toDouble()};
}

// An even count averages the two middle values, so {1, 2, 3, 4} gives 2.5. An empty list gives 0,
// so a row whose runs all failed still prints.
double median(QList<double> values) {
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Fills one 4 MiB block with a fixed pattern and writes it again and again, cutting the last write
// to what is left. 100 MiB is 25 full blocks; a size that is not a multiple of 4 MiB ends with a
// shorter write. Returns false when the open or any write fails.
bool makeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(4 * kMiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i) {
        block[i] = char((i * 131) ^ (i >> 9));
    }
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0) {
            return false;
        }
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    // The child case is checked before a QCoreApplication is made here, because runChild makes its
    // own.
    if (argc >= 5 && QByteArray(argv[1]) == "--child") {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    int runs = 5;
    int serveSeconds = 0;
    // Downloads land in RAM by default, so the figures are the transfer's, not the disk's.
    QString outDir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QString();
    QList<qint64> sizesMiB{100, 1024};
    QStringList schemes{QStringLiteral("http"), QStringLiteral("https")};
    bool withBusy = true;
    const QStringList args = app.arguments();
    // Each option takes the next argument as its value; stopping at i + 1 < size ignores a last
    // option that has no value. Unknown words are skipped.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs") {
            runs = args[i + 1].toInt();
        } else if (args[i] == "--serve") {
            serveSeconds = args[i + 1].toInt();
        } else if (args[i] == "--out-dir") {
            outDir = args[i + 1];
        } else if (args[i] == "--schemes") {
            schemes = args[i + 1].split(',');
        } else if (args[i] == "--sizes") {
            sizesMiB.clear();
            for (const QString& size : args[i + 1].split(',')) {
                sizesMiB.append(size.toLongLong());
            }
        }
    }

    // --no-busy has no value, so it is looked for in the whole list rather than in the loop above.
    withBusy = !args.contains(QStringLiteral("--no-busy"));
    QTemporaryDir dir;
    // The XXXXXX becomes a unique name. The folder goes under outDir, which is /dev/shm when that
    // exists, and under the system temp path otherwise.
    QTemporaryDir outFolder(outDir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-XXXXXX")
                                             : outDir + QStringLiteral("/bench-XXXXXX"));
    // The certificate is made on every run but is required only when https is among the schemes.
    const std::optional<TestTls> tls = TestTls::make(dir.path());
    if (schemes.contains(QStringLiteral("https")) && !tls) {
        std::fprintf(stderr, "openssl could not make a certificate\n");
        return 1;
    }
    TestHttpServer plainServer;
    TestTlsFileServer tlsServer(dir.filePath(QStringLiteral("https")));
    // The plain server answers /warmup with "ok", and the TLS server serves a file holding the
    // same two bytes, so the child's warm-up works over either scheme.
    plainServer.routeResponse("GET", QStringLiteral("/warmup"), TestHttpResponse::text("ok"));
    const QString warmup = dir.filePath(QStringLiteral("warmup.txt"));
    {
        QFile file(warmup);
        if (!file.open(QIODevice::WriteOnly) || file.write("ok") != 2) {
            return 1;
        }
    }
    const bool withHttps = schemes.contains(QStringLiteral("https"));
    if (withHttps && !tlsServer.addFile(QStringLiteral("warmup"), warmup, false)) {
        return 1;
    }
    for (qint64 mib : sizesMiB) {
        const QString path = dir.filePath(QStringLiteral("file-%1.bin").arg(mib));
        if (!makeFile(path, mib * kMiB)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        // One file per size is served two ways on each server: with a known length and chunked.
        // The TLS server is told which through addFile's last argument.
        TestHttpResponse sized;
        sized.filePath = path;
        TestHttpResponse chunked = sized;
        chunked.chunked = true;
        plainServer.routeResponse("GET", QStringLiteral("/sized/%1").arg(mib), sized);
        plainServer.routeResponse("GET", QStringLiteral("/chunked/%1").arg(mib), chunked);
        if (withHttps && (!tlsServer.addFile(QStringLiteral("sized/%1").arg(mib), path, false) ||
                          !tlsServer.addFile(QStringLiteral("chunked/%1").arg(mib), path, true))) {
            std::fprintf(stderr, "could not write the https replies\n");
            return 1;
        }
    }
    // Both servers must be listening before any run; the TLS server is started only when https is
    // measured.
    if (!plainServer.listen(true) || (withHttps && !tlsServer.start(*tls))) {
        std::fprintf(stderr, "could not listen\n");
        return 1;
    }
    if (serveSeconds > 0) {
        // Only serve the files, for measuring other clients by hand.
        for (qint64 mib : sizesMiB) {
            std::printf("%s  %s\n", qPrintable(plainServer.url(QStringLiteral("/sized/%1").arg(mib))),
                        qPrintable(plainServer.url(QStringLiteral("/chunked/%1").arg(mib))));
            if (withHttps) {
                std::printf("%s  %s\n", qPrintable(tlsServer.url(QStringLiteral("sized/%1").arg(mib))),
                            qPrintable(tlsServer.url(QStringLiteral("chunked/%1").arg(mib))));
            }
        }
        if (tls) {
            std::printf("certificate: %s\n", qPrintable(tls->certificatePath));
        }
        std::fflush(stdout);
        QThread::sleep(serveSeconds);
        return 0;
    }

    std::printf("HttpClient download vs curl, 127.0.0.1, %d runs each, median figures\n", runs);
    std::printf("%-24s %10s %10s %7s %10s %7s %12s %13s\n", "reply", "curl MiB/s", "idle MiB/s", "ratio",
                "busy MiB/s", "ratio", "peak RSS MB", "first use ms");
    bool ok = true;
    for (const QString& scheme : schemes) {
        const bool https = scheme == QStringLiteral("https");
        // tls is known to exist here whenever https is a scheme, because main returned earlier
        // otherwise.
        const QString caFile = https ? tls->certificatePath : QString();
        for (qint64 mib : sizesMiB) {
            for (const QString& kind : {QStringLiteral("sized"), QStringLiteral("chunked")}) {
                const QString url = https ? tlsServer.url(QStringLiteral("%1/%2").arg(kind).arg(mib))
                                          : plainServer.url(QStringLiteral("/%1/%2").arg(kind).arg(mib));
                const QString out = outFolder.filePath(QStringLiteral("out.bin"));
                QList<double> curl, idle, busy, idleRatio, busyRatio, firstUse;
                qint64 peakKb = 0;
                // Each run does curl, then the idle client, then the busy client, all writing the
                // same out path, which each one removes afterwards. With --no-busy, the idle
                // sample is reused, so the busy columns repeat the idle ones.
                for (int run = 0; run < runs; ++run) {
                    const auto c = runCurl(url, out, mib * kMiB, caFile);
                    const auto i = runClient(url, out, mib * kMiB, false, caFile);
                    const auto b = withBusy ? runClient(url, out, mib * kMiB, true, caFile) : i;
                    // A failed run is reported, left out of every column and turns the exit status
                    // to 1; the other runs still count.
                    if (!c || !i || !b) {
                        std::fprintf(stderr, "a run failed (%s %s %lld MiB)\n", qPrintable(scheme),
                                     qPrintable(kind), mib);
                        ok = false;
                        continue;
                    }
                    curl.append(c->mibPerSecond);
                    idle.append(i->mibPerSecond);
                    busy.append(b->mibPerSecond);
                    // Ratios are taken run by run and then their median, so each compares a client
                    // with the curl run just before it: 600 against 800 MiB/s gives 0.75.
                    idleRatio.append(i->mibPerSecond / c->mibPerSecond);
                    busyRatio.append(b->mibPerSecond / c->mibPerSecond);
                    // The peak is the largest over all runs, not a median. curl's -1 never raises
                    // it above the starting 0.
                    peakKb = std::max({peakKb, i->peakKb, b->peakKb});
                    firstUse.append(i->firstUseMs);
                }
                // The row label reads like "https 1024 MiB chunked"; the peak in kB is divided by
                // 1024 to print MB.
                std::printf("%-24s %10.0f %10.0f %7.2f %10.0f %7.2f %12.1f %13.1f\n",
                            qPrintable(QStringLiteral("%1 %2 MiB %3").arg(scheme).arg(mib).arg(kind)),
                            median(curl), median(idle), median(idleRatio), median(busy), median(busyRatio),
                            peakKb / 1024.0, median(firstUse));
                std::fflush(stdout);
            }
        }
    }
    return ok ? 0 : 1;
}
