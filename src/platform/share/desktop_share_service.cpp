/*
 * Carries out a share on the desktop: share asks the injected chooser to pick from the targets
 * offered now, awaits the answer, runs one target method and turns its boolean into a ShareResult.
 * fileUrls makes every file an absolute file URL for the opener, the file manager call and the
 * clipboard. Only showInFolder is asynchronous, awaiting a D-Bus reply before its fallback.
 * Options supplies the bus, URL opener, e-mail program and timeout, so each can be replaced.
 */
#include "platform/share/desktop_share_service.h"

#include <QClipboard>
#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include "platform/core/child_environment.h"
#include "platform/logging/logger.h"

namespace {
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kFileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
const QString kTag = QStringLiteral("📤 [Share] ");

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}
}  // namespace

DesktopShareService::DesktopShareService(Chooser chooser)
    : DesktopShareService(std::move(chooser), Options{}) {}

DesktopShareService::DesktopShareService(Chooser chooser, Options options)
    : m_chooser(std::move(chooser)), m_options(std::move(options)) {
    // Filled in once here, so every target can call m_options.openUrl without checking that it is
    // set.
    if (!m_options.openUrl) {
        m_options.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

QList<QUrl> DesktopShareService::fileUrls(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls.append(QUrl::fromLocalFile(absolute(file)));
    }
    return urls;
}

QString DesktopShareService::emailProgramPath() const {
    if (m_options.emailProgram.isEmpty()) {
        return {};
    }
    // An absolute path counts only when it is executable. A bare name is searched on PATH, and
    // findExecutable gives an empty string on a miss, which hides the e-mail target.
    if (QFileInfo(m_options.emailProgram).isAbsolute()) {
        return QFileInfo(m_options.emailProgram).isExecutable() ? m_options.emailProgram : QString();
    }
    return QStandardPaths::findExecutable(m_options.emailProgram);
}

QList<ShareTarget> DesktopShareService::availableTargets() const {
    QList<ShareTarget> targets{ShareTarget::openWithDefaultApp, ShareTarget::showInFolder,
                               ShareTarget::copyToClipboard};
    // Checked on each call, so a program installed later adds e-mail without a restart.
    if (!emailProgramPath().isEmpty()) {
        targets.append(ShareTarget::email);
    }
    return targets;
}

QCoro::Task<ShareResult> DesktopShareService::share(ShareRequest request) {
    // An empty list never reaches the chooser, and the result names no target.
    if (request.files.isEmpty()) {
        Logger::debug(kTag + QStringLiteral("Nothing to share"));
        co_return ShareResult{ShareResult::Status::unavailable, std::nullopt};
    }
    if (!m_chooser) {
        Logger::debug(kTag + QStringLiteral("No chooser is installed"));
        co_return ShareResult{ShareResult::Status::unavailable, std::nullopt};
    }
    // The local copy keeps the callable alive in the coroutine frame while its task is awaited,
    // even if m_chooser changes in the meantime.
    const Chooser chooser = m_chooser;
    auto choice = chooser(request, availableTargets());
    const std::optional<ShareTarget> target = co_await std::move(choice);
    if (!target) {
        co_return ShareResult{ShareResult::Status::dismissed, std::nullopt};
    }
    bool ran = false;
    switch (*target) {
        case ShareTarget::openWithDefaultApp:
            ran = openWithDefaultApp(request.files);
            break;
        case ShareTarget::showInFolder:
            ran = co_await showInFolder(request.files);
            break;
        case ShareTarget::copyToClipboard:
            ran = copyToClipboard(request.files);
            break;
        case ShareTarget::email:
            ran = email(request.files, request.subject);
            break;
    }
    // A failing target gives unavailable but still names the chosen target, unlike the earlier
    // returns.
    co_return ShareResult{ran ? ShareResult::Status::success : ShareResult::Status::unavailable, target};
}

bool DesktopShareService::openWithDefaultApp(const QStringList& files) {
    // Starts false for an empty list. Every URL is still tried after one fails, and any failure
    // makes the result false.
    bool all = !files.isEmpty();
    for (const QUrl& url : fileUrls(files)) {
        if (!m_options.openUrl(url)) {
            Logger::debug(kTag + QStringLiteral("No application opened ") + url.toLocalFile());
            all = false;
        }
    }
    return all;
}

QCoro::Task<bool> DesktopShareService::showInFolder(QStringList files) {
    if (files.isEmpty()) {
        co_return false;
    }
    QStringList uris;
    for (const QUrl& url : fileUrls(files)) {
        uris.append(url.toString(QUrl::FullyEncoded));
    }
    if (m_options.bus.isConnected()) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kFileManagerService, kFileManagerPath, kFileManagerInterface, QStringLiteral("ShowItems"));
        message.setArguments({uris, QString()});
        const QDBusPendingCall pending = m_options.bus.asyncCall(message, m_options.fileManagerTimeoutMs);
        // A timeout or an absent service comes back as an error reply and falls through to the
        // folder fallback.
        const QDBusMessage reply = co_await pending;
        if (reply.type() == QDBusMessage::ReplyMessage) {
            co_return true;
        }
        Logger::debug(kTag + QStringLiteral("No file manager answered (") + reply.errorName() +
                      QStringLiteral("); opening the folder"));
    }
    // Without a file manager service: the folder of the (first) file, opened like a file.
    const QString folder = QFileInfo(absolute(files.first())).absolutePath();
    co_return m_options.openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopShareService::copyToClipboard(const QStringList& files) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || files.isEmpty()) {
        return false;
    }
    // setMimeData passes ownership of the data to the clipboard, so it is not deleted here.
    auto* data = new QMimeData();
    data->setUrls(fileUrls(files));
    clipboard->setMimeData(data);
    return true;
}

bool DesktopShareService::email(const QStringList& files, const QString& subject) {
    const QString program = emailProgramPath();
    if (program.isEmpty() || files.isEmpty()) {
        Logger::debug(kTag + QStringLiteral("No e-mail program found"));
        return false;
    }
    // One argument each: a name or subject never becomes an option or a command.
    QStringList arguments{QStringLiteral("--utf8")};
    // e.g. subject Clip and file a.mp4 give --utf8 --subject Clip --attach, followed by the
    // absolute path of a.mp4.
    if (!subject.isEmpty()) {
        arguments << QStringLiteral("--subject") << subject;
    }
    for (const QString& file : files) {
        arguments << QStringLiteral("--attach") << absolute(file);
    }
    // Detached: the mail window stays when the application ends.
    QProcess mail;
    mail.setProgram(program);
    mail.setArguments(arguments);
    mail.setProcessEnvironment(ChildEnvironment::clean());
    // Only a failed launch is seen here; nothing the mail program does afterwards affects the
    // result.
    if (!mail.startDetached()) {
        Logger::debug(kTag + QStringLiteral("Could not start ") + program);
        return false;
    }
    return true;
}
