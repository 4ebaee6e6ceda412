#pragma once

#include <QStringList>

#include "platform/desktop/url_launcher.h"

// Links through the desktop's URL handlers (QDesktopServices, which asks xdg-open). Only the
// schemes the application hands out are opened: web pages, mail links and the software
// centre's appstream links; anything else counts as impossible to open.
class DesktopUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;

    static bool isLaunchable(const QUrl& url);
};
