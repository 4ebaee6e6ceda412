/*
 * Holds the process-wide UrlLauncher in one static shared pointer, filled lazily with a
 * DesktopUrlLauncher.
 */
#include "platform/desktop/url_launcher.h"

#include "platform/desktop/desktop_url_launcher.h"

namespace {
std::shared_ptr<UrlLauncher>& installed() {
    static std::shared_ptr<UrlLauncher> launcher;
    return launcher;
}
}  // namespace

UrlLauncher& UrlLauncher::instance() {
    auto& launcher = installed();
    if (!launcher) {
        launcher = std::make_shared<DesktopUrlLauncher>();
    }
    return *launcher;
}

// Installing null makes the next instance() build a new DesktopUrlLauncher.
void UrlLauncher::setInstance(std::shared_ptr<UrlLauncher> launcher) {
    installed() = std::move(launcher);
}
