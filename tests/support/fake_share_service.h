#pragma once

#include <QList>

#include "platform/share/share_service.h"

// Keeps every share request and answers each with `result`.
class FakeShareService : public ShareService {
public:
    QCoro::Task<ShareResult> share(ShareRequest request) override {
        requests.append(request);
        const ShareResult answer = result;
        co_return answer;
    }

    QList<ShareRequest> requests;
    ShareResult result{ShareResult::Status::success, ShareTarget::openWithDefaultApp};
};
