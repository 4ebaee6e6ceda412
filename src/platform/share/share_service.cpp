/*
 * Holds the process-wide share service in a function-local shared pointer. instance creates a
 * desktop service with no chooser on first use when none was installed, and setInstance replaces
 * the service.
 */
#include "platform/share/share_service.h"

#include "platform/share/desktop_share_service.h"

namespace {
std::shared_ptr<ShareService>& installed() {
    static std::shared_ptr<ShareService> service;
    return service;
}
}  // namespace

ShareService& ShareService::instance() {
    auto& service = installed();
    if (!service) {
        service = std::make_shared<DesktopShareService>(DesktopShareService::Chooser());
    }
    return *service;
}

void ShareService::setInstance(std::shared_ptr<ShareService> service) {
    installed() = std::move(service);
}
