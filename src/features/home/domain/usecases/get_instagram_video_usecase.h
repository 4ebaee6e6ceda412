#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "features/home/domain/entities/downloader_entity.h"
#include "features/home/domain/repositories/home_repository.h"
#include "infrastructure/network/failure.h"

// Resolves an Instagram link. Same call as the other cases, without the use-case base.
class GetInstagramVideoUsecase {
public:
    explicit GetInstagramVideoUsecase(std::shared_ptr<HomeRepository> repository)
        : m_repository(std::move(repository)) {}

    QCoro::Task<FailureOr<DownloaderEntity>> call(QString link) {
        return m_repository->downloadInstagramVideo(std::move(link));
    }

private:
    std::shared_ptr<HomeRepository> m_repository;
};
