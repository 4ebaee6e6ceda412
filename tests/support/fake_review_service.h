/*
 * Fake review service: availability comes from a settable flag, and it counts availability checks,
 * review requests and store-listing opens for tests to assert on.
 */
#pragma once

#include "infrastructure/service/review_service.h"

// A review prompt that records what it is asked.
class FakeReviewService : public ReviewService {
public:
    QCoro::Task<bool> isAvailable() override {
        ++availabilityChecks;
        co_return available;
    }
    void requestReview() override { ++requests; }
    QCoro::Task<> openStoreListing() override {
        ++listingOpens;
        co_return;
    }

    bool available = false;
    int availabilityChecks = 0;
    int requests = 0;
    int listingOpens = 0;
};
