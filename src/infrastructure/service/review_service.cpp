/*
 * Supplies the process-wide review service and its store-backed form, which builds the store link
 * from run-time settings and opens it through the URL launcher. listingUrl prefers an "appstream:"
 * link made from "store_app_id" and falls back to a fetchable "store_review_url". isAvailable and
 * openStoreListing both go through listingUrl. requestReview tries the review page before the
 * listing and does not wait for the launch. A launch that fails is only logged.
 */
#include "infrastructure/service/review_service.h"

#include <QRegularExpression>

#include "platform/core/task_utils.h"
#include "platform/desktop/url_launcher.h"
#include "platform/logging/logger.h"
#include "platform/network/fetchable_url.h"
#include "platform/settings/runtime_settings.h"

namespace {
// A function-local static slot shared by instance() and setInstance().
std::shared_ptr<ReviewService>& installed() {
    static std::shared_ptr<ReviewService> service;
    return service;
}

// An empty optional means nothing is configured, so nothing is launched.
QCoro::Task<> openListing(std::optional<QUrl> url) {
    if (!url) {
        co_return;
    }
    if (!co_await UrlLauncher::instance().launch(*url)) {
        Logger::debug(QStringLiteral("⚠️ [Review] Could not open the store listing"));
    }
}
}  // namespace

ReviewService& ReviewService::instance() {
    auto& service = installed();
    // An empty slot, including one emptied by setInstance(nullptr), gets a fresh
    // StoreReviewService.
    if (!service) {
        service = std::make_shared<StoreReviewService>();
    }
    return *service;
}

void ReviewService::setInstance(std::shared_ptr<ReviewService> service) {
    installed() = std::move(service);
}

QString StoreReviewService::reviewUrl() {
    // A value that isFetchableUrl rejects becomes an empty string, which callers test with
    // isEmpty().
    const QString url = RuntimeSettings::value(QStringLiteral("store_review_url")).trimmed();
    return isFetchableUrl(url) ? url : QString();
}

std::optional<QUrl> StoreReviewService::appstreamListing(const QString& componentId) {
    // Reverse-DNS names only, so the setting cannot smuggle anything else into the link.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$"));
    const QString id = componentId.trimmed();
    // " org.example.App " is trimmed and matches, giving "appstream:org.example.App"; "App" has no
    // dot and fails.
    if (!pattern.match(id).hasMatch()) {
        return std::nullopt;
    }
    return QUrl(QStringLiteral("appstream:") + id);
}

std::optional<QUrl> StoreReviewService::listingUrl() {
    // A valid component id wins over the review page.
    if (auto listing = appstreamListing(RuntimeSettings::value(QStringLiteral("store_app_id")))) {
        return listing;
    }
    const QString review = reviewUrl();
    if (!review.isEmpty()) {
        return QUrl(review);
    }
    return std::nullopt;
}

QCoro::Task<bool> StoreReviewService::isAvailable() {
    co_return listingUrl().has_value();
}

void StoreReviewService::requestReview() {
    // The review page when there is one, else the listing.
    const QString review = reviewUrl();
    // The order is the reverse of listingUrl's: the review page first, then the listing.
    spawn(openListing(review.isEmpty() ? listingUrl() : std::optional<QUrl>(QUrl(review))),
          QStringLiteral("Review"));
}

QCoro::Task<> StoreReviewService::openStoreListing() {
    co_await openListing(listingUrl());
}
