#pragma once

#include <QDBusConnection>
#include <QUrl>
#include <functional>

#include "platform/share/share_service.h"

// The share sheet of a Linux desktop: the window's own chooser (handed in by the UI layer)
// asks for a target, then this runs it:
// - open with the default application (the desktop's URL opener),
// - show in folder (the file manager's org.freedesktop.FileManager1.ShowItems on the session
//   bus, else the parent folder opened like a file),
// - copy to the clipboard as a URI list,
// - e-mail (xdg-email with the files attached, started as an argument list, detached).
class DesktopShareService : public ShareService {
public:
    // Asks the user which of `targets` to use; nothing when the choice was dismissed.
    using Chooser = std::function<QCoro::Task<std::optional<ShareTarget>>(ShareRequest request,
                                                                          QList<ShareTarget> targets)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    struct Options {
        QDBusConnection bus = QDBusConnection::sessionBus();
        UrlOpener openUrl;                                   // QDesktopServices::openUrl when empty
        QString emailProgram = QStringLiteral("xdg-email");  // looked up on PATH
        int fileManagerTimeoutMs = 5000;
    };

    explicit DesktopShareService(Chooser chooser);
    DesktopShareService(Chooser chooser, Options options);

    QCoro::Task<ShareResult> share(ShareRequest request) override;

    // The targets this machine offers (e-mail only when its program is found), in the
    // chooser's order.
    QList<ShareTarget> availableTargets() const;

    // The targets themselves; each answers whether it ran.
    bool openWithDefaultApp(const QStringList& files);
    QCoro::Task<bool> showInFolder(QStringList files);
    bool copyToClipboard(const QStringList& files);
    bool email(const QStringList& files, const QString& subject);

    // The file URLs handed to the file manager and the clipboard.
    static QList<QUrl> fileUrls(const QStringList& files);

private:
    QString emailProgramPath() const;

    Chooser m_chooser;
    Options m_options;
};
