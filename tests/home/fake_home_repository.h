#pragma once

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <memory>

#include "features/home/domain/repositories/home_repository.h"
#include "features/home/presentation/cubit/home_cubit.h"

// A link resolver a test scripts: every call is recorded as "<method>:<link>" and answered
// by `answer` (which may throw). While held, calls wait until release().
class FakeHomeRepository : public HomeRepository, public std::enable_shared_from_this<FakeHomeRepository> {
public:
    std::function<FailureOr<DownloaderEntity>(const QString& method, const QString& link)> answer;
    QStringList calls;

    QCoro::Task<FailureOr<DownloaderEntity>> downloadVideo(QString link) override {
        return run("generic", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadTiktokVideo(QString link) override {
        return run("tiktok", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadRedditVideo(QString link) override {
        return run("reddit", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadDailymotionVideo(QString link) override {
        return run("dailymotion", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadYoutubeVideo(QString link) override {
        return run("youtube", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadThreadsVideo(QString link) override {
        return run("threads", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadPornhubVideo(QString link) override {
        return run("pornhub", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadSoundcloudVideo(QString link) override {
        return run("soundcloud", link);
    }
    QCoro::Task<FailureOr<DownloaderEntity>> downloadInstagramVideo(QString link) override {
        return run("instagram", link);
    }

private:
    QCoro::Task<FailureOr<DownloaderEntity>> run(const char* method, QString link);
};

// A HomeCubit whose nine use cases all go to `repository`.
std::shared_ptr<HomeCubit> makeHomeCubit(const std::shared_ptr<FakeHomeRepository>& repository);

// A resolved answer with the given title.
DownloaderEntity sampleEntity(const QString& title = QStringLiteral("Clip"));
