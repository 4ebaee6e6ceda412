/*
 * Launcher and folder-opener doubles that record every request and answer with the values the test
 * set.
 */
#include "support/fake_desktop_launchers.h"

#include "platform/core/app_exception.h"

QCoro::Task<bool> FakeUrlLauncher::canLaunch(QUrl url) {
    checked << url;
    co_return launchable;
}

QCoro::Task<bool> FakeUrlLauncher::launch(QUrl url) {
    if (onLaunch) {
        // onLaunch runs before the url joins `launched`, so it sees the list without it.
        onLaunch(url);
    }
    launched << url;
    co_return launchable;
}

QCoro::Task<OpenFolderResult> FakeFolderOpener::open(QString path) {
    // The path is recorded even when the call then throws.
    opened << path;
    if (!throwMessage.isEmpty()) {
        throw AppException(throwMessage);
    }
    co_return result;
}
