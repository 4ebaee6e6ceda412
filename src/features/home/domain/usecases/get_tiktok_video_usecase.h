/*
 * A thin use case that passes a TikTok link to the repository's TikTok operation.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "features/home/domain/entities/downloader_entity.h"
#include "features/home/domain/repositories/home_repository.h"
#include "infrastructure/shared/usecase/usecase.h"

// Resolves a TikTok link.
class GetTiktokVideoUsecase : public UseCase<DownloaderEntity, QString> {
public:
    // The repository must be non-null, because call dereferences it.
    explicit GetTiktokVideoUsecase(std::shared_ptr<HomeRepository> repository)
        : m_repository(std::move(repository)) {}

    // Any failure comes back inside the repository's FailureOr, not as a throw.
    QCoro::Task<FailureOr<DownloaderEntity>> call(QString link) override {
        return m_repository->downloadTiktokVideo(std::move(link));
    }

private:
    std::shared_ptr<HomeRepository> m_repository;
};
