/*
 * Decides which links the desktop may open and hands them to QDesktopServices; launch applies the
 * same scheme check as canLaunch, so it refuses anything canLaunch reports as unopenable.
 */
#include "platform/desktop/desktop_url_launcher.h"

#include <QDesktopServices>

namespace {
bool hasScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}
}  // namespace

bool DesktopUrlLauncher::isLaunchable(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    if (hasScheme(url, "http") || hasScheme(url, "https")) {
        // A web link needs a host: "http:foo" is a valid URL that names no site.
        return !url.host().isEmpty();
    }
    if (hasScheme(url, "mailto") || hasScheme(url, "appstream")) {
        return !url.path().isEmpty() || !url.host().isEmpty();
    }
    return false;
}

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url) {
    co_return isLaunchable(url);
}

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url) {
    if (!isLaunchable(url)) {
        co_return false;
    }
    co_return QDesktopServices::openUrl(url);
}
