#pragma once

#include <QList>
#include <optional>

#include "platform/core/app_exception.h"
#include "platform/share/share_service.h"

// Keeps every share request and answers each with `result`, or fails with `failure` when set.
class FakeShareService : public ShareService {
public:
    QCoro::Task<ShareResult> share(ShareRequest request) override {
        requests.append(request);
        if (failure) {
            throw AppException(*failure);
        }
        const ShareResult answer = result;
        co_return answer;
    }

    QList<ShareRequest> requests;
    std::optional<QString> failure;
    ShareResult result{ShareResult::Status::success, ShareTarget::openWithDefaultApp};
};
