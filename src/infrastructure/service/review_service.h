#pragma once

#include <QCoroTask>
#include <memory>

// The store's review prompt. Process-wide; tests install a fake.
class ReviewService {
public:
    virtual ~ReviewService() = default;

    // Whether a review prompt can be shown on this machine.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Asks for the prompt; whether anything is shown is the store's affair.
    virtual void requestReview() = 0;

    // The process-wide service: a StoreReviewService unless another was installed.
    static ReviewService& instance();
    static void setInstance(std::shared_ptr<ReviewService> service);
};

// The desktop stand-in for a store's prompt: opens the listing's review page in the browser.
// Available only when the run-time setting "store_review_url" holds an http(s) URL.
class StoreReviewService : public ReviewService {
public:
    QCoro::Task<bool> isAvailable() override;
    void requestReview() override;

private:
    static QString reviewUrl();
};
