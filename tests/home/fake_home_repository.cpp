/*
 * Answers the scripted link resolver's calls and wires a HomeCubit to it. Every resolver method
 * goes through run, which logs the call, waits one turn of the event loop, and then returns the
 * result of answer, or a sample entity when answer is unset.
 */
#include "fake_home_repository.h"

#include <QCoroTimer>
#include <QTimer>

QCoro::Task<FailureOr<DownloaderEntity>> FakeHomeRepository::run(const char* method, QString link) {
    // A call may outlive the test that made it: keep the fake until it answers.
    const auto self = shared_from_this();
    const QString name = QString::fromLatin1(method);
    // The call is logged before the wait, so a test sees it in calls while it is still pending.
    calls << name + QLatin1Char(':') + link;
    // Answer on a later turn of the event loop, as a real request would.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    // With no answer set, every call resolves to an entity titled "Clip".
    if (!answer) {
        co_return sampleEntity();
    }
    co_return answer(name, link);
}

std::shared_ptr<HomeCubit> makeHomeCubit(const std::shared_ptr<FakeHomeRepository>& repository) {
    // All nine use cases share one repository, so calls logs every platform's calls in a single
    // list.
    HomeCubitUsecases usecases{
        .getDownloadVideoUsecase = std::make_shared<GetDownloadVideoUsecase>(repository),
        .getTiktokVideoUsecase = std::make_shared<GetTiktokVideoUsecase>(repository),
        .getRedditVideoUsecase = std::make_shared<GetRedditVideoUsecase>(repository),
        .getDailymotionVideoUsecase = std::make_shared<GetDailymotionVideoUsecase>(repository),
        .getYoutubeVideoUsecase = std::make_shared<GetYoutubeVideoUsecase>(repository),
        .getThreadsVideoUsecase = std::make_shared<GetThreadsVideoUsecase>(repository),
        .getPornhubVideoUsecase = std::make_shared<GetPornhubVideoUsecase>(repository),
        .getSoundcloudVideoUsecase = std::make_shared<GetSoundcloudVideoUsecase>(repository),
        .getInstagramVideoUsecase = std::make_shared<GetInstagramVideoUsecase>(repository),
    };
    return std::make_shared<HomeCubit>(std::move(usecases));
}

// Status 200 with message "ok" and a fixed best URL, so it reads as a successful answer.
DownloaderEntity sampleEntity(const QString& title) {
    DownloaderEntity entity;
    entity.message = QStringLiteral("ok");
    entity.status = 200;
    entity.data.title = title;
    entity.data.bestUrl = QStringLiteral("https://cdn.example.com/clip.mp4");
    return entity;
}
