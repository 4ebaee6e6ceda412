/*
 * Keeps the home screen's current tab and the data that tab needs, emitting changed after each
 * change so the page can rebuild. A tab request made while the editor tab has a registered back
 * handler is parked in the pending fields, and the handler is called instead.
 * handleDesktopEditorClose later stores any edited output through the injected update function and
 * removes the replaced file. It then clears the editor state and moves to the parked tab, or to
 * the tab the editor was opened from.
 */
#include "features/home/presentation/pages/home_navigation.h"

#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>

#include "infrastructure/database/download_storage_path_resolver.h"
#include "infrastructure/shared/media/media_kind.h"
#include "platform/core/task_utils.h"
#include "platform/files/file_system.h"
#include "platform/files/flush_to_disk.h"
#include "platform/logging/logger.h"

namespace {
// The edit's output can be the old file under another spelling ("song.M4A" and "song.m4a"
// on a case-insensitive mount): only another file is deleted, and only once the new file and
// its name are on the disk, so a power cut in the next seconds still leaves one of them whole.
QCoro::Task<> deleteReplacedFile(FileSystem* fileSystem, QString storedPath, QString newPath) {
    try {
        // The record's stored path is turned into the path on disk before it is compared with the
        // new file.
        const QString path = DownloadStoragePathResolver::resolveNow(storedPath);
        // Nothing is deleted when the paths are equal, either file is already gone, or both names
        // reach the same file, as in the case-only rename above.
        if (path == newPath || !QFileInfo::exists(path) || !QFileInfo::exists(newPath) ||
            isSameFile(path, newPath)) {
            co_return;
        }
        // A flush failure throws into the catch below, and the old file stays.
        auto flushing = flushFileAndFolder(*fileSystem, newPath);
        co_await std::move(flushing);
        if (!fileSystem->remove(path)) {
            // errno is read at once, before the logging calls can overwrite it.
            const int error = errno;
            Logger::error(QStringLiteral("Error deleting original edited file: ") +
                          QString::fromLocal8Bit(std::strerror(error)));
        }
    } catch (const std::exception& error) {
        // A new file that cannot be flushed keeps the old one.
        Logger::error(QStringLiteral("Error deleting original edited file: ") +
                      QString::fromUtf8(error.what()));
    }
}
}  // namespace

HomeNavigation::HomeNavigation(FileSystem& fileSystem, UpdateDownloadFile updateDownloadFile, QObject* parent)
    : QObject(parent), m_fileSystem(&fileSystem), m_updateDownloadFile(std::move(updateDownloadFile)) {}

int HomeNavigation::contentIndexFor(int tab) {
    // Only settings is remapped: 2 becomes 0, and every other value passes through.
    return tab == HomeTab::settings ? HomeTab::home : tab;
}

int HomeNavigation::sidebarIndexFor(int tab) {
    switch (tab) {
        case HomeTab::home:
        case HomeTab::settings:
        case HomeTab::galleryTools:
            return 0;
        case HomeTab::history:
        case HomeTab::folderList:
        case HomeTab::folderDownloads:
        case HomeTab::editor:
            return 1;
        // Values outside the seven tabs pass through unchanged; for example, 9 gives 9.
        default:
            return tab;
    }
}

void HomeNavigation::setTab(int tab) {
    // Repeating the current tab emits nothing, so no rebuild happens.
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    Q_EMIT changed();
}

QCoro::Task<> HomeNavigation::requestDesktopNavigation(int tab, std::optional<DownloadFolderModel> folder) {
    if (m_tab == HomeTab::editor && m_backHandler) {
        // The editor decides whether and when it closes; the latest request wins.
        m_pendingTab = tab;
        m_pendingFolder = std::move(folder);
        // The call runs on a copy. The handler may end in handleDesktopEditorClose, which clears
        // m_backHandler while the call is still running.
        EditorBackHandler handler = m_backHandler;
        co_await handler();
        co_return;
    }
    // An unguarded change drops any target parked by an earlier request.
    m_pendingTab.reset();
    m_pendingFolder.reset();
    if (tab == HomeTab::folderDownloads) {
        m_desktopFolder = std::move(folder);
    } else if (tab != HomeTab::editor) {
        m_desktopFolder.reset();
    }
    m_tab = tab;
    Q_EMIT changed();
}

QCoro::Task<> HomeNavigation::openFolderManagement() {
    return requestDesktopNavigation(HomeTab::folderList);
}

void HomeNavigation::openDesktopFolderDownloads(DownloadFolderModel folder) {
    spawn(requestDesktopNavigation(HomeTab::folderDownloads, std::move(folder)),
          QStringLiteral("HomeNavigation"));
}

void HomeNavigation::openDesktopEditor(DownloadHistoryModel record) {
    // The save path decides. A path that is neither audio nor video leaves the tab and all state
    // as they are.
    if (!MediaKind::isAudioPath(record.savePath) && !MediaKind::isVideoPath(record.savePath)) {
        return;
    }
    // Only folder-downloads is remembered as itself; any other starting tab, home included,
    // returns to history.
    m_editorReturnTab = m_tab == HomeTab::folderDownloads ? HomeTab::folderDownloads : HomeTab::history;
    m_editorDownload = std::move(record);
    m_tab = HomeTab::editor;
    Q_EMIT changed();
}

void HomeNavigation::registerEditorBackHandler(EditorBackHandler handler) {
    m_backHandler = std::move(handler);
}

QString HomeNavigation::editedFileFormat(const QString& outputPath) {
    const qsizetype dot = outputPath.lastIndexOf(QLatin1Char('.'));
    // For example, "song.m4a" gives "M4A", which is stored as "AAC"; "clip.mp4" gives "MP4";
    // "README" gives "README".
    const QString format = (dot < 0 ? outputPath : outputPath.mid(dot + 1)).toUpper();
    return format == QLatin1String("M4A") ? QStringLiteral("AAC") : format;
}

QCoro::Task<> HomeNavigation::handleDesktopEditorClose(std::optional<EditorOutput> output) {
    // Detects this object being deleted while the update or the deletion is awaited.
    QPointer<HomeNavigation> self(this);
    if (output && m_editorDownload) {
        // Copied, since the awaits below let other code change m_editorDownload.
        const DownloadHistoryModel record = *m_editorDownload;
        const QString format = editedFileFormat(output->path);
        // The record moves to the new file first; the old file goes only once that is
        // stored, so a failed update never leaves the record without its file.
        UpdateDownloadFile update = m_updateDownloadFile;
        // An exception from the update leaves the function here with the editor state untouched.
        const bool stored = co_await update(record.id, *output, format);
        if (stored) {
            auto deleting = deleteReplacedFile(m_fileSystem, record.savePath, output->path);
            co_await std::move(deleting);
        }
    }
    if (!self) {
        co_return;
    }
    // The parked target is copied out before the fields are cleared.
    const std::optional<int> pendingTab = m_pendingTab;
    const std::optional<DownloadFolderModel> pendingFolder = m_pendingFolder;
    m_editorDownload.reset();
    m_backHandler = nullptr;
    m_pendingTab.reset();
    m_pendingFolder.reset();
    // A parked folder-downloads request restores its parked folder. No parked request returns to
    // where the editor was opened from. A parked request for the editor itself keeps the current
    // folder.
    if (pendingTab == HomeTab::folderDownloads) {
        m_desktopFolder = pendingFolder;
        m_tab = HomeTab::folderDownloads;
    } else if (!pendingTab) {
        m_tab = m_editorReturnTab;
    } else {
        if (*pendingTab != HomeTab::editor) {
            m_desktopFolder.reset();
        }
        m_tab = *pendingTab;
    }
    Q_EMIT changed();
}

QCoro::Task<> HomeNavigation::editorBack() {
    // With a handler, the editor decides whether to close. Without one, the editor is closed with
    // no output, which only changes the tab.
    if (m_backHandler) {
        EditorBackHandler handler = m_backHandler;
        co_await handler();
        co_return;
    }
    co_await handleDesktopEditorClose(std::nullopt);
}
