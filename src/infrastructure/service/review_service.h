#pragma once

#include <QCoroTask>
#include <QUrl>
#include <memory>
#include <optional>

// The store's review prompt and the application's listing in the store. Process-wide; tests
// install a fake.
class ReviewService {
public:
    virtual ~ReviewService() = default;

    // Whether a review prompt can be shown on this machine.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Asks for the prompt; whether anything is shown is the store's affair.
    virtual void requestReview() = 0;
    // Opens the application's page in the store, where it can be rated.
    virtual QCoro::Task<> openStoreListing() = 0;

    // The process-wide service: a StoreReviewService unless another was installed.
    static ReviewService& instance();
    static void setInstance(std::shared_ptr<ReviewService> service);
};

// The desktop stand-in for a store's prompt. The listing is the software centre's page of the
// application when the run-time setting "store_app_id" names its AppStream component id
// (an "appstream:" link), else the http(s) page in "store_review_url". Available only when
// one of them is configured; nothing is built in.
class StoreReviewService : public ReviewService {
public:
    QCoro::Task<bool> isAvailable() override;
    void requestReview() override;
    QCoro::Task<> openStoreListing() override;

    // The software centre link of a component id ("appstream:org.example.App"); nothing for a
    // text that is not a component id.
    static std::optional<QUrl> appstreamListing(const QString& componentId);
    // The page the review prompt and the listing open, when one is configured.
    static std::optional<QUrl> listingUrl();

private:
    static QString reviewUrl();
};
