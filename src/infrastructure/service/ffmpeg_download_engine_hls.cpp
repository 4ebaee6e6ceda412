// The HLS road of the engine: reading a link's playlists before FFmpeg runs (parsed and chosen
// off the UI thread), refusing what cannot be saved (protected streams, live lists, links
// that are not http(s)), falling back to a redundant copy of the chosen stream, looking at
// the ends of a list whose lengths are too coarse to prove them, reading an event list
// again once FFmpeg has stopped reading it, and looking at every segment's head while
// FFmpeg reads them.
#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QtConcurrent>
#include <algorithm>

#include "infrastructure/service/download_fetched_body.h"
#include "infrastructure/service/download_output_expectation.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "infrastructure/service/http_link.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/next_emission.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"
#include "platform/network/http_error.h"
#include "platform/network/http_transport.h"

namespace {
// A playlist of a real programme: ten hours of one-second segments with signed links of
// 1.5 kB is about 55 MB. Its one request may not cost more than this.
constexpr qint64 kPlaylistMaxBytes = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kPlaylistTimeout{15000};
// The most a whole request may take, however its bytes trickle in (each one re-arms the waits
// above): a playlist of the largest size on a slow line, and a segment's head.
constexpr std::chrono::milliseconds kPlaylistTotalTimeout{120000};
constexpr std::chrono::milliseconds kSegmentHeadTotalTimeout{15000};
// Enough of a segment's head to tell media from a page. Only this much is read, also from a
// server that ignores the range or refuses it: the reply is dropped once it is in.
constexpr qint64 kSegmentHeadBytes = 1024;
// How many segments are looked at at once while FFmpeg reads them: a few requests in flight
// hide a distant server's round trips without crowding FFmpeg's own.
constexpr int kSegmentChecksAtOnce = 4;
// The length of an MPEG-TS packet: each one begins with the sync byte.
constexpr qsizetype kTsPacketBytes = 188;
// How often an event list that could not be reloaded after FFmpeg's run is asked again, and
// how long the first pause between two reloads is.
constexpr int kEndReloads = 3;
constexpr qint64 kShortestReloadMs = 500;
// The longest pause between two reloads of an event list the engine follows itself.
constexpr qint64 kLongestReloadMs = 30000;

// Whether a link as a playlist writes it names a scheme other than http(s) ("file:", "data:"):
// anything else is relative to the playlist's own web link.
bool namesOtherScheme(QByteArrayView link) {
    link = link.trimmed();
    const qsizetype colon = link.indexOf(':');
    if (colon <= 0) {
        return false;
    }
    for (qsizetype at = 0; at < colon; ++at) {
        const char c = link.at(at);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (at == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return false;  // a colon in a path or a query: no scheme
        }
    }
    const QByteArrayView scheme = link.first(colon);
    return scheme.compare("http", Qt::CaseInsensitive) != 0 &&
           scheme.compare("https", Qt::CaseInsensitive) != 0;
}

// What cannot be saved whatever is asked again: a protected stream, a key FFmpeg would read
// outside the web, a live list.
std::optional<DownloadHlsFailure> refusalOf(const HlsPlaylist& playlist, const QUrl& url) {
    if (playlist.drmProtected) {
        return DownloadHlsFailure{downloadMessages().downloadProtectedStream(), true};
    }
    for (qsizetype at = 0; at < playlist.keyUris.size(); ++at) {
        // Read from the text: a list may rotate its key every segment.
        if (!namesOtherScheme(playlist.keyUris.textAt(at))) {
            continue;
        }
        if (const QUrl key = playlist.keyUris.at(at); !isHttpLink(key)) {
            return DownloadHlsFailure{
                QStringLiteral("the key of the playlist %1 is refused: only http and https links are read "
                               "(got \"%2\")")
                    .arg(url.toString(), key.scheme().isEmpty() ? key.toString() : key.scheme() + u':'),
                true};
        }
    }
    if (!playlist.isMaster() && !playlist.ended && !playlist.event) {
        return DownloadHlsFailure{downloadMessages().downloadLiveStream(), true};
    }
    return std::nullopt;
}

// Whether a head is MPEG-TS: whole packets, each beginning with the sync byte 0x47. One byte
// is not enough: a page saying "Gone" begins with it too.
bool looksLikeTransportStream(const QByteArray& head) {
    if (head.size() < kTsPacketBytes) {
        return false;
    }
    for (qsizetype at = 0; at < head.size(); at += kTsPacketBytes) {
        if (static_cast<unsigned char>(head.at(at)) != 0x47) {
            return false;
        }
    }
    return true;
}

// Whether the first bytes of a segment are media: MPEG-TS packets, an ISO BMFF box (fMP4,
// CMAF), packed audio (ID3, ADTS, MPEG audio, AC-3), WebM. A page ("token expired") is not.
bool looksLikeMedia(const QByteArray& head) {
    if (head.isEmpty()) {
        return false;
    }
    const auto byte = [&head](qsizetype at) { return static_cast<unsigned char>(head.at(at)); };
    if (looksLikeTransportStream(head.left(kSegmentHeadBytes)) || head.startsWith("ID3") ||
        head.startsWith("\x1A\x45\xDF\xA3") || head.startsWith("\x0B\x77")) {
        return true;
    }
    if (head.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) {
        return true;
    }
    if (head.size() >= 8) {
        static const QByteArray kBoxes[] = {"ftyp", "styp", "moof", "sidx", "emsg",
                                            "prft", "mdat", "moov", "free"};
        const QByteArray type = head.mid(4, 4);
        return std::find(std::begin(kBoxes), std::end(kBoxes), type) != std::end(kBoxes);
    }
    return false;
}

QString headText(const QByteArray& head) {
    QString text = QString::fromUtf8(head.left(40)).simplified();
    return text.isEmpty() ? QStringLiteral("nothing") : u'"' + text + u'"';
}

// One small request of the HLS road: the link's own headers, the job's cancel token, a bound
// on the reply, on every wait and on the whole request.
HttpRequest smallRequest(const QString& link, const DownloadRequestConfig& config, const CancelToken& token,
                         std::optional<qint64> maxBytes, std::chrono::milliseconds total) {
    HttpRequest request;
    request.path = link;
    if (config.headers) {
        request.headers = *config.headers;
    }
    request.cancelToken = token;
    request.maxBodyBytes = maxBytes;
    HttpTimeouts timeouts;
    timeouts.connect = kPlaylistTimeout;
    timeouts.receive = kPlaylistTimeout;
    timeouts.transfer = kPlaylistTimeout;
    timeouts.total = total;
    request.timeouts = timeouts;
    return request;
}

// Only a reply past the size limit fails as a bad response without a response.
bool isTooLarge(const HttpError& error) {
    return error.kind == HttpErrorKind::BadResponse && !error.response;
}

// The head of a segment: asked for as a range; a server that refuses the range (416) is asked
// for the segment itself. Either way no more than the head is read.
QCoro::Task<HttpResult> fetchSegmentHead(std::shared_ptr<HttpTransport> http, QString link,
                                         DownloadRequestConfig config, CancelToken token) {
    HttpRequest request = smallRequest(link, config, token, std::nullopt, kSegmentHeadTotalTimeout);
    request.bodyHeadBytes = kSegmentHeadBytes;
    HttpRequest ranged = request;
    ranged.headers.set("Range", "bytes=0-" + QByteArray::number(kSegmentHeadBytes - 1));
    HttpResult result = co_await http->send(ranged);
    if (!result && result.error().response && result.error().response->statusCode == 416) {
        result = co_await http->send(request);
    }
    co_return result;
}

struct ParsedPlaylist {
    std::optional<HlsPlaylist> playlist;
    QList<HlsVariantChoice> choices;  // of a master
    QByteArray readableText;          // of a media playlist FFmpeg cannot read as served
    QString refusedLink;              // a link in it that is not a web one
};
}  // namespace

QCoro::Task<std::expected<FfmpegDownloadEngine::FetchedPlaylist, DownloadHlsFailure>>
FfmpegDownloadEngine::fetchPlaylist(QUrl url, DownloadRequestConfig config, std::shared_ptr<Job> job) {
    const QString link = url.toString();
    if (!isHttpLink(url)) {
        co_return std::unexpected(DownloadHlsFailure{
            QStringLiteral("the playlist %1 is refused: Only http and https URLs can be fetched").arg(link),
            true});
    }
    const HttpResult result = co_await m_http->send(
        smallRequest(link, config, job->token, kPlaylistMaxBytes, kPlaylistTotalTimeout));
    if (!result) {
        const HttpError& error = result.error();
        if (error.kind == HttpErrorKind::Cancelled) {
            throw error;
        }
        const bool tooLarge = isTooLarge(error);
        co_return std::unexpected(DownloadHlsFailure{
            QStringLiteral("the playlist %1 could not be loaded (%2)").arg(link, error.message), tooLarge,
            tooLarge});
    }
    const QUrl finalUrl = result->url.isEmpty() ? url : result->url;
    if (HlsPlaylist::startOf(result->body) < 0) {
        // A file or a page: asking again gives the same answer.
        co_return std::unexpected(
            DownloadHlsFailure{QStringLiteral("%1 is not an HLS playlist").arg(link), true, true});
    }
    // Megabytes of playlist take a moment to read: never on the UI thread, and never past a
    // cancel or a quit, which nothing would wait for.
    QFuture<ParsedPlaylist> parsing = QtConcurrent::run([body = result->body, finalUrl, token = job->token] {
        ParsedPlaylist parsed;
        parsed.playlist = HlsPlaylist::parse(body, finalUrl, [&token] { return token.isCancelled(); });
        if (parsed.playlist && parsed.playlist->isMaster() && !token.isCancelled()) {
            parsed.choices = HlsVariantChoice::chooseWithBackups(*parsed.playlist);
        } else if (parsed.playlist && parsed.playlist->startsLate && !parsed.playlist->isMaster()) {
            parsed.readableText = HlsPlaylist::readableByFfmpeg(body, finalUrl, &parsed.refusedLink);
        }
        return parsed;
    });
    ParsedPlaylist parsed = co_await parsing;
    throwIfCancelled(*job);
    if (!parsed.playlist) {
        co_return std::unexpected(
            DownloadHlsFailure{QStringLiteral("%1 is not an HLS playlist").arg(link), true, true});
    }
    if (!parsed.refusedLink.isEmpty()) {
        co_return std::unexpected(DownloadHlsFailure{
            QStringLiteral("the playlist %1 is refused: only http and https links are read (got \"%2\")")
                .arg(link, parsed.refusedLink),
            true});
    }
    co_return FetchedPlaylist{finalUrl, std::move(*parsed.playlist), std::move(parsed.choices),
                              std::move(parsed.readableText)};
}

QCoro::Task<std::optional<DownloadHlsFailure>> FfmpegDownloadEngine::checkSegmentIsMedia(
    QUrl segment, DownloadRequestConfig config, std::shared_ptr<Job> job) {
    const QString link = segment.toString();
    if (!isHttpLink(segment)) {
        co_return std::nullopt;  // FFmpeg refuses it by its protocol list, and says so
    }
    auto reading = fetchSegmentHead(m_http, link, config, job->token);
    const HttpResult result = co_await std::move(reading);
    if (!result) {
        const HttpError& error = result.error();
        if (error.kind == HttpErrorKind::Cancelled) {
            throw error;
        }
        co_return DownloadHlsFailure{
            .reason = QStringLiteral("the segment %1 could not be loaded (%2)").arg(link, error.message),
            .unanswered = true};
    }
    if (!looksLikeMedia(result->body)) {
        co_return DownloadHlsFailure{QStringLiteral("the segment %1 is no media (it begins with %2)")
                                         .arg(link, headText(result->body)),
                                     false};
    }
    co_return std::nullopt;
}

QCoro::Task<std::expected<DownloadHlsPlan, DownloadHlsFailure>> FfmpegDownloadEngine::planHls(
    QString url, DownloadRequestConfig config, std::shared_ptr<Job> job,
    std::optional<FetchedPlaylist> fetched) {
    std::expected<FetchedPlaylist, DownloadHlsFailure> first = std::unexpected(DownloadHlsFailure{});
    if (fetched) {
        first = std::move(*fetched);
    } else {
        auto fetchingFirst = fetchPlaylist(QUrl(url), config, job);
        first = co_await std::move(fetchingFirst);
    }
    if (!first) {
        co_return std::unexpected(first.error());
    }
    if (const auto refused = refusalOf(first->playlist, first->url)) {
        co_return std::unexpected(*refused);
    }
    std::optional<DownloadHlsPlan> plan;
    if (!first->playlist.isMaster()) {
        // FFmpeg gets the link it was given; it follows the redirects itself.
        plan = DownloadHlsPlan::ofMediaPlaylist(QUrl(url), first->playlist);
        plan->sources().first().readableText = first->readableText;
    }
    // The chosen stream, then its redundant copies: a player switches to a backup whose
    // playlist loads, and so does the download; never to a smaller stream.
    std::optional<DownloadHlsFailure> unloaded;
    for (qsizetype at = 0; !plan && at < first->choices.size(); ++at) {
        const HlsVariantChoice& choice = first->choices.at(at);
        // Only the chosen playlists are read, here and by FFmpeg.
        auto fetchingVariant = fetchPlaylist(choice.variant.uri, config, job);
        const std::expected<FetchedPlaylist, DownloadHlsFailure> variant =
            co_await std::move(fetchingVariant);
        if (!variant) {
            // A copy that answers with something else is what a backup is for.
            if (variant.error().final && !variant.error().notPlaylist) {
                co_return std::unexpected(variant.error());
            }
            unloaded = unloaded.value_or(variant.error());
            continue;
        }
        std::optional<FetchedPlaylist> audio;
        if (choice.audio) {
            auto fetchingAudio = fetchPlaylist(choice.audio->uri, config, job);
            std::expected<FetchedPlaylist, DownloadHlsFailure> rendition = co_await std::move(fetchingAudio);
            if (!rendition) {
                if (rendition.error().final && !rendition.error().notPlaylist) {
                    co_return std::unexpected(rendition.error());
                }
                unloaded = unloaded.value_or(rendition.error());
                continue;
            }
            audio = std::move(*rendition);
        }
        if (variant->playlist.isMaster() || (audio && audio->playlist.isMaster())) {
            co_return std::unexpected(
                DownloadHlsFailure{QStringLiteral("the chosen playlist is a master playlist itself"), true});
        }
        std::optional<DownloadHlsFailure> refused = refusalOf(variant->playlist, variant->url);
        if (!refused && audio) {
            refused = refusalOf(audio->playlist, audio->url);
        }
        if (refused) {
            co_return std::unexpected(*refused);
        }
        Logger::debug(
            QStringLiteral("📥 [Download] HLS variant chosen: ") + choice.variant.uri.toString() +
            (choice.audio ? QStringLiteral(" with sound ") + choice.audio->uri.toString() : QString()) +
            (at > 0 ? QStringLiteral(" (a redundant copy of the first choice)") : QString()));
        plan = DownloadHlsPlan::ofChoice(choice, variant->playlist,
                                         audio ? std::optional(audio->playlist) : std::nullopt);
        plan->sources().first().readableText = variant->readableText;
        if (audio && plan->sources().size() > 1) {
            plan->sources().last().readableText = audio->readableText;
        }
    }
    if (!plan) {
        co_return std::unexpected(unloaded.value_or(
            DownloadHlsFailure{QStringLiteral("the master playlist %1 lists no stream").arg(url), true}));
    }
    for (const QUrl& segment : plan->endSegmentsToCheck()) {
        auto checking = checkSegmentIsMedia(segment, config, job);
        if (const std::optional<DownloadHlsFailure> notMedia = co_await std::move(checking)) {
            co_return std::unexpected(*notMedia);
        }
    }
    co_return std::move(*plan);
}

struct FfmpegDownloadEngine::SegmentChecks {
    DownloadHlsPlan plan;  // what resolves a segment's link when its look begins
    QList<DownloadHlsPlan::SegmentAt> segments;
    qsizetype next = 0;
    std::optional<DownloadHlsFailure> failure;
    std::shared_ptr<FFmpegInputLoss> loss;
    std::shared_ptr<FfmpegRunEnd> ended;

    // Whether FFmpeg's run has ended without reading its input to the end: nothing a look
    // finds changes how it failed.
    bool runFailed() const { return ended && ended->hasEnded() && !ended->readToTheEnd(); }
};

QCoro::Task<std::optional<DownloadHlsFailure>> FfmpegDownloadEngine::checkSegmentsAreMedia(
    DownloadHlsPlan plan, QList<DownloadHlsPlan::SegmentAt> segments, DownloadRequestConfig config,
    std::shared_ptr<Job> job, std::shared_ptr<FFmpegInputLoss> loss, std::shared_ptr<FfmpegRunEnd> ended) {
    QElapsedTimer timer;
    timer.start();
    auto checks = std::make_shared<SegmentChecks>();
    checks->plan = std::move(plan);
    checks->segments = std::move(segments);
    checks->loss = std::move(loss);
    checks->ended = std::move(ended);
    std::vector<QCoro::Task<>> inFlight;
    for (qsizetype at = 0; at < std::min<qsizetype>(kSegmentChecksAtOnce, checks->segments.size()); ++at) {
        inFlight.push_back(checkNextSegments(checks, config, job));
    }
    for (QCoro::Task<>& checking : inFlight) {
        co_await std::move(checking);
    }
    Logger::debug(QStringLiteral("📥 [Download] HLS segments looked at: %1 of %2 in %3 ms")
                      .arg(checks->next)
                      .arg(checks->segments.size())
                      .arg(timer.elapsed()));
    co_return checks->failure;
}

QCoro::Task<> FfmpegDownloadEngine::checkNextSegments(std::shared_ptr<SegmentChecks> checks,
                                                      DownloadRequestConfig config,
                                                      std::shared_ptr<Job> job) {
    while (!checks->failure && checks->next < checks->segments.size() && !job->token.isCancelled() &&
           !checks->runFailed()) {
        const QUrl segment = checks->plan.segmentUrl(checks->segments.at(checks->next++));
        try {
            auto checking = checkSegmentIsMedia(segment, config, job);
            std::optional<DownloadHlsFailure> notMedia = co_await std::move(checking);
            // A load that failed is FFmpeg's to report (its own read fails the same way, or
            // succeeds): only an answer that is no media counts here.
            if (notMedia && !notMedia->unanswered && !checks->failure) {
                checks->failure = std::move(notMedia);
                if (checks->loss) {
                    // The output cannot be whole: FFmpeg need not read the rest of the list.
                    Logger::debug(QStringLiteral("📥 [Download] HLS segment lost, FFmpeg is stopped: ") +
                                  checks->failure->reason);
                    checks->loss->report(checks->failure->reason);
                }
            }
        } catch (const HttpError&) {
            co_return;  // cancelled: FFmpeg's run ends the same way, and nobody waits for this
        }
    }
}

QCoro::Task<DownloadHlsPlan> FfmpegDownloadEngine::waitForCopiedEvents(DownloadHlsPlan plan,
                                                                       DownloadRequestConfig config,
                                                                       std::shared_ptr<Job> job) {
    for (DownloadHlsPlan::Source& source : plan.sources()) {
        if (source.readableText.isEmpty() || !source.playlist.event || source.playlist.ended) {
            continue;
        }
        Logger::debug(QStringLiteral("📥 [Download] Waiting for the event list to end: ") +
                      source.url.toString());
        // As FFmpeg reloads a list: a target duration after news, half of one after none, and
        // it gives up after as many reloads without news as it is told to wait for.
        const qint64 targetMs =
            std::clamp(source.playlist.targetDurationMs, kShortestReloadMs, kLongestReloadMs);
        qsizetype segments = source.playlist.segments.size();
        int withoutNews = 0;
        while (!source.playlist.ended) {
            const qint64 pauseMs = withoutNews == 0 ? targetMs : targetMs / 2;
            for (qint64 slept = 0; slept < pauseMs; slept += kShortestReloadMs) {
                co_await QCoro::sleepFor(
                    std::chrono::milliseconds(std::min(kShortestReloadMs, pauseMs - slept)));
                throwIfCancelled(*job);
            }
            auto fetching = fetchPlaylist(source.url, config, job);
            std::expected<FetchedPlaylist, DownloadHlsFailure> reloaded = co_await std::move(fetching);
            if (!reloaded && reloaded.error().final) {
                throw AppException(reloaded.error().reason);
            }
            if (reloaded && (reloaded->playlist.ended || reloaded->playlist.segments.size() > segments)) {
                segments = reloaded->playlist.segments.size();
                withoutNews = 0;
                source.playlist = std::move(reloaded->playlist);
                // A list that now begins with #EXTM3U itself is read by FFmpeg from its link.
                source.readableText = std::move(reloaded->readableText);
            } else if (++withoutNews >= kHlsEventHoldReloads) {
                throw AppException(downloadMessages().downloadLiveStreamStopped());
            }
        }
    }
    co_return plan;
}

QCoro::Task<DownloadHlsPlan> FfmpegDownloadEngine::followEvent(DownloadHlsPlan plan,
                                                               DownloadRequestConfig config,
                                                               std::shared_ptr<Job> job) {
    for (DownloadHlsPlan::Source& source : plan.sources()) {
        if (!source.playlist.event || source.playlist.ended) {
            continue;
        }
        // FFmpeg has stopped reading: at its end mark, or after waiting for a list that stopped
        // changing. The list as it stands now says which: ended, it is whole, and the proof
        // holds the output to all of it; not ended, the read stopped before the end.
        for (int reload = 1;; ++reload) {
            throwIfCancelled(*job);
            auto fetching = fetchPlaylist(source.url, config, job);
            std::expected<FetchedPlaylist, DownloadHlsFailure> reloaded = co_await std::move(fetching);
            if (reloaded && reloaded->playlist.ended) {
                source.playlist = std::move(reloaded->playlist);
                break;
            }
            if (reloaded) {
                throw AppException(downloadMessages().downloadLiveStreamStopped());
            }
            if (reloaded.error().final || reload >= kEndReloads) {
                throw AppException(reloaded.error().reason);
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(kShortestReloadMs * reload));
        }
    }
    co_return plan;
}

namespace {
// The segments of a plan to look at, listed off the UI thread: a list may name hundreds of
// thousands of segments.
QCoro::Task<QList<DownloadHlsPlan::SegmentAt>> listSegmentsToCheck(DownloadHlsPlan plan,
                                                                   DownloadProcessingCommand::Kind kind) {
    QFuture<QList<DownloadHlsPlan::SegmentAt>> listing =
        QtConcurrent::run([plan, kind] { return plan.segmentsToCheck(kind); });
    co_return co_await listing;
}
}  // namespace

QCoro::Task<FFmpegOutputExpectation> FfmpegDownloadEngine::expectedHlsOutput(
    QString input, DownloadProcessingCommand::Kind kind, QString savePath, qint64 linkDurationMs,
    DownloadHlsPlan plan, DownloadRequestConfig config, std::shared_ptr<Job> job,
    std::shared_ptr<FfmpegRunEnd> ended, std::shared_ptr<FFmpegInputLoss> loss) {
    // Segment by segment and stream by stream: one that answers with no media is missing from
    // the output, whatever the other streams and the lengths say. The looks begin with FFmpeg's
    // read, beside the probe, so one that finds a segment lost stops the run early; an event
    // list is looked at once it is whole.
    std::optional<QCoro::Task<std::optional<DownloadHlsFailure>>> checking;
    if (!plan.followsEvent()) {
        auto listing = listSegmentsToCheck(plan, kind);
        QList<DownloadHlsPlan::SegmentAt> segments = co_await std::move(listing);
        checking.emplace(checkSegmentsAreMedia(plan, std::move(segments), config, job, loss, ended));
    }
    // A playlist's copy is read as FFmpeg reads it: a file whose links are web ones.
    QString protocols;
    if (const QList<DownloadInput> inputs = plan.inputs(kind); !inputs.isEmpty()) {
        const QStringList& options = inputs.first().options;
        const qsizetype at = options.indexOf(QStringLiteral("-protocol_whitelist"));
        if (at >= 0 && at + 1 < options.size()) {
            protocols = options.at(at + 1);
        }
    }
    auto probing = probeDownloadInput(input, protocols);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    if (plan.followsEvent()) {
        // The event is whole once its list ends: its length is known only then. A run that
        // failed is judged by its failure (and may be run again), not by the list.
        if (!ended->hasEnded()) {
            co_await nextEmission(ended.get(), &FfmpegRunEnd::ended);
        }
        if (ended->readToTheEnd()) {
            auto following = followEvent(std::move(plan), config, job);
            plan = co_await std::move(following);
        }
    }
    FFmpegOutputExpectation expectation = plan.expectation(kind, savePath, source, linkDurationMs);
    if (!checking && !ended->readToTheEnd()) {
        // The run failed and is judged by its exit: the event list's segments need no look.
        co_return expectation;
    }
    if (!checking) {
        auto listing = listSegmentsToCheck(plan, kind);
        QList<DownloadHlsPlan::SegmentAt> segments = co_await std::move(listing);
        checking.emplace(checkSegmentsAreMedia(plan, std::move(segments), config, job, loss, ended));
    }
    const std::optional<DownloadHlsFailure> notMedia = co_await std::move(*checking);
    if (notMedia) {
        expectation.missingInput = notMedia->reason;
    }
    co_return expectation;
}
