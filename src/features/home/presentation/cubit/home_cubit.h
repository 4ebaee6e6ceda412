#pragma once

#include <QObject>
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
// For now it only holds its use cases; the link flow and its states come with the home screen.
class HomeCubit : public QObject {
    Q_OBJECT
public:
    explicit HomeCubit(HomeCubitUsecases usecases, QObject* parent = nullptr)
        : QObject(parent), m_usecases(std::move(usecases)) {}

    const HomeCubitUsecases& usecases() const { return m_usecases; }

private:
    HomeCubitUsecases m_usecases;
};
