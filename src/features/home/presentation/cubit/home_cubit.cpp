/*
 * Drives the home screen's state for one pasted link. downloadVideo emits HomeLoading, detects the
 * site from the link text, awaits the matching use case, then emits HomeSuccess or a HomeError.
 * detectPlatform chooses the use case and resolve dispatches to it. The static helpers turn a
 * Failure, or a reply without media, into a HomeError. A QPointer drops a result that arrives
 * after the cubit is destroyed.
 */
#include "features/home/presentation/cubit/home_cubit.h"

#include <QPointer>
#include <stdexcept>

#include "features/home/domain/links/media_link_hosts.h"

QString downloadPlatformText(DownloadPlatform platform) {
    static const char* const names[] = {"tiktok",  "reddit",     "pornhub",   "dailymotion", "youtube",
                                        "threads", "soundcloud", "instagram", "general"};
    // The array order must match the enum order, because the enum value indexes it directly:
    // youtube (4) gives "DownloadPlatform.youtube".
    return QStringLiteral("DownloadPlatform.") + QLatin1String(names[static_cast<int>(platform)]);
}

HomeCubit::HomeCubit(HomeCubitUsecases usecases, QObject* parent)
    : Cubit<HomeState>(HomeInitial{}, parent), m_usecases(std::move(usecases)) {}

DownloadPlatform HomeCubit::detectPlatform(const QString& link) {
    using H = MediaLinkHosts;
    const QString lower = link.toLower();
    const auto has = [&lower](QLatin1String host) { return lower.contains(host); };
    // The order of the tests decides overlaps: a link naming both a tiktok host and youtube.com is
    // tiktok. Matching is a substring test on the whole text, so a query that mentions reddit.com
    // counts as reddit.
    if (has(H::tiktokWeb) || has(H::tiktokShort)) {
        return DownloadPlatform::tiktok;
    }
    if (has(H::redditWeb) || has(H::redditShort)) {
        return DownloadPlatform::reddit;
    }
    if (has(H::pornhubWeb)) {
        return DownloadPlatform::pornhub;
    }
    if (has(H::dailymotionWeb) || has(H::dailymotionShort)) {
        return DownloadPlatform::dailymotion;
    }
    if (has(H::youtubeWeb) || has(H::youtubeShort)) {
        return DownloadPlatform::youtube;
    }
    if (has(H::threadsWeb) || has(H::threadsWebCom)) {
        return DownloadPlatform::threads;
    }
    if (has(H::soundcloudWeb)) {
        return DownloadPlatform::soundcloud;
    }
    if (has(H::instagramWeb)) {
        return DownloadPlatform::instagram;
    }
    return DownloadPlatform::general;
}

HomeError HomeCubit::mapFailureToError(const Failure& failure) {
    // Only a server failure carries its message; timeout and every other failure show fixed text.
    if (failure.isTimeout()) {
        return HomeError{HomeErrorType::timeout, std::nullopt};
    }
    if (failure.isServer()) {
        return HomeError{HomeErrorType::server, failure.message()};
    }
    return HomeError{HomeErrorType::generic, std::nullopt};
}

HomeError HomeCubit::errorWithoutMedia(const DownloaderEntity& answer) {
    // An error the backend reported inside a 2xx reply ("Video unavailable", status 404) is
    // told as it was said; a success reply that merely lacks the media gets the generic text.
    const bool reportsError = answer.status < 200 || answer.status >= 300;
    // Whitespace-only messages count as empty, so status 500 with message "  " still gets the
    // generic error.
    if (reportsError && !answer.message.trimmed().isEmpty()) {
        return HomeError{HomeErrorType::server, answer.message};
    }
    return HomeError{HomeErrorType::generic, std::nullopt};
}

QCoro::Task<FailureOr<DownloaderEntity>> HomeCubit::resolve(DownloadPlatform platform, QString link) {
    // Capturing link by reference works because the lambda runs before resolve returns and call
    // copies the string into its own parameter.
    const auto call = [&link](const auto& usecase) -> QCoro::Task<FailureOr<DownloaderEntity>> {
        if (!usecase) {
            // A null use case throws here, synchronously inside downloadVideo's try, which catches
            // it and emits the generic error.
            throw std::logic_error("HomeCubit: a use case is missing");
        }
        return usecase->call(link);
    };
    switch (platform) {
        case DownloadPlatform::tiktok:
            return call(m_usecases.getTiktokVideoUsecase);
        case DownloadPlatform::reddit:
            return call(m_usecases.getRedditVideoUsecase);
        case DownloadPlatform::pornhub:
            return call(m_usecases.getPornhubVideoUsecase);
        case DownloadPlatform::dailymotion:
            return call(m_usecases.getDailymotionVideoUsecase);
        case DownloadPlatform::youtube:
            return call(m_usecases.getYoutubeVideoUsecase);
        case DownloadPlatform::threads:
            return call(m_usecases.getThreadsVideoUsecase);
        case DownloadPlatform::soundcloud:
            return call(m_usecases.getSoundcloudVideoUsecase);
        case DownloadPlatform::instagram:
            return call(m_usecases.getInstagramVideoUsecase);
        case DownloadPlatform::general:
            break;
    }
    // general, and any value outside the enum, falls through to the generic use case.
    return call(m_usecases.getDownloadVideoUsecase);
}

QCoro::Task<> HomeCubit::downloadVideo(QString link) {
    emit(HomeLoading{});
    // Taken before the await: the cubit may be destroyed while the request is pending, and self
    // then reads null.
    QPointer<HomeCubit> self(this);
    HomeState next;
    try {
        const DownloadPlatform platform = detectPlatform(link);
        const FailureOr<DownloaderEntity> answer = co_await resolve(platform, link);
        // answer holds either the entity or a Failure. The three branches cover an entity with
        // media, an entity without media, and a failure.
        if (answer && answer->data.hasMedia()) {
            next = HomeSuccess{*answer};
        } else if (answer) {
            next = errorWithoutMedia(*answer);
        } else {
            next = mapFailureToError(answer.error());
        }
    } catch (...) {
        next = HomeError{HomeErrorType::generic, std::nullopt};
    }
    // Emitting only while self still exists keeps a late answer from touching a destroyed cubit.
    if (self) {
        self->emit(std::move(next));
    }
}
