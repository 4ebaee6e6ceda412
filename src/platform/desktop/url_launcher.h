#pragma once

#include <QCoroTask>
#include <QUrl>
#include <memory>

// Opens links with the user's default applications: web pages in the browser, mail links in
// the mail program. Process-wide; tests install a fake.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // Whether the system has a way to open this kind of link.
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    // Hands the link to its application; false when the system refused it.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;

    // The process-wide launcher: a DesktopUrlLauncher unless another was installed.
    static UrlLauncher& instance();
    static void setInstance(std::shared_ptr<UrlLauncher> launcher);
};
