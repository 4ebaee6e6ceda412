#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "features/home/domain/usecases/get_dailymotion_video_usecase.h"
#include "features/home/domain/usecases/get_download_video_usecase.h"
#include "features/home/domain/usecases/get_instagram_video_usecase.h"
#include "features/home/domain/usecases/get_pornhub_video_usecase.h"
#include "features/home/domain/usecases/get_reddit_video_usecase.h"
#include "features/home/domain/usecases/get_soundcloud_video_usecase.h"
#include "features/home/domain/usecases/get_threads_video_usecase.h"
#include "features/home/domain/usecases/get_tiktok_video_usecase.h"
#include "features/home/domain/usecases/get_youtube_video_usecase.h"
#include "features/home/presentation/cubit/home_state.h"
#include "platform/state/cubit.h"

// The service whose use case resolves a link; `general` is the generic path.
enum class DownloadPlatform {
    tiktok,
    reddit,
    pornhub,
    dailymotion,
    youtube,
    threads,
    soundcloud,
    instagram,
    general
};

// "DownloadPlatform." followed by the value's name.
QString downloadPlatformText(DownloadPlatform platform);

// The nine use cases of the home state holder, each given by name.
struct HomeCubitUsecases {
    std::shared_ptr<GetDownloadVideoUsecase> getDownloadVideoUsecase;
    std::shared_ptr<GetTiktokVideoUsecase> getTiktokVideoUsecase;
    std::shared_ptr<GetRedditVideoUsecase> getRedditVideoUsecase;
    std::shared_ptr<GetDailymotionVideoUsecase> getDailymotionVideoUsecase;
    std::shared_ptr<GetYoutubeVideoUsecase> getYoutubeVideoUsecase;
    std::shared_ptr<GetThreadsVideoUsecase> getThreadsVideoUsecase;
    std::shared_ptr<GetPornhubVideoUsecase> getPornhubVideoUsecase;
    std::shared_ptr<GetSoundcloudVideoUsecase> getSoundcloudVideoUsecase;
    std::shared_ptr<GetInstagramVideoUsecase> getInstagramVideoUsecase;

    bool operator==(const HomeCubitUsecases&) const = default;
};

// The home screen's state holder: resolves a pasted link through the use case of its site.
// Starts in HomeInitial; every resolution goes HomeLoading, then HomeSuccess (only for a reply
// that holds media to download) or HomeError, and the last state stays until the next one.
class HomeCubit : public Cubit<HomeState> {
    Q_OBJECT
public:
    explicit HomeCubit(HomeCubitUsecases usecases, QObject* parent = nullptr);

    const HomeCubitUsecases& usecases() const { return m_usecases; }

    // Resolves `link` (the caller trims it and does not wait). Never throws.
    QCoro::Task<> downloadVideo(QString link);

    // The first service named in the lower-cased link, in a fixed order; `general` for none.
    static DownloadPlatform detectPlatform(const QString& link);
    static HomeError mapFailureToError(const Failure& failure);
    // A reply with nothing to download is a failure, never a sheet whose Download is dead: the
    // server's message when the reply's own status says error, else the generic one.
    static HomeError errorWithoutMedia(const DownloaderEntity& answer);

private:
    QCoro::Task<FailureOr<DownloaderEntity>> resolve(DownloadPlatform platform, QString link);

    HomeCubitUsecases m_usecases;
};
