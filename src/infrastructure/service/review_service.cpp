#include "infrastructure/service/review_service.h"

#include <QDesktopServices>
#include <QUrl>

#include "infrastructure/network/fetchable_url.h"
#include "platform/logging/logger.h"
#include "platform/settings/runtime_settings.h"

namespace {
std::shared_ptr<ReviewService>& installed() {
    static std::shared_ptr<ReviewService> service;
    return service;
}
}  // namespace

ReviewService& ReviewService::instance() {
    auto& service = installed();
    if (!service) {
        service = std::make_shared<StoreReviewService>();
    }
    return *service;
}

void ReviewService::setInstance(std::shared_ptr<ReviewService> service) {
    installed() = std::move(service);
}

QString StoreReviewService::reviewUrl() {
    const QString url = RuntimeSettings::value(QStringLiteral("store_review_url")).trimmed();
    return isFetchableUrl(url) ? url : QString();
}

QCoro::Task<bool> StoreReviewService::isAvailable() {
    co_return !reviewUrl().isEmpty();
}

void StoreReviewService::requestReview() {
    const QString url = reviewUrl();
    if (url.isEmpty()) {
        return;
    }
    if (!QDesktopServices::openUrl(QUrl(url))) {
        Logger::debug(QStringLiteral("⚠️ [Review] Could not open the review page"));
    }
}
