#include "features/history/presentation/cubit/history_cubit.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QVariantMap>
#include <algorithm>
#include <exception>

#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/service/firebase_analytics_service.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"

namespace {
// Percents on which the list is worth reading again: 0 (a failure), 10, 20, ... 100.
bool isReloadStep(int percent) {
    return percent % 10 == 0;
}
}  // namespace

HistoryCubit::HistoryCubit(QObject* parent) : Cubit<HistoryState>(HistoryState{}, parent) {}

HistoryCubit::~HistoryCubit() = default;

QCoro::Task<> HistoryCubit::loadDownloads(bool silent) {
    if (isClosed()) {
        co_return;
    }
    QPointer<HistoryCubit> self(this);
    const quint64 reload = ++m_reloadsStarted;
    ++m_readsRunning;
    const auto readEnded = qScopeGuard([self] {
        if (self) {
            --self->m_readsRunning;
        }
    });
    if (!silent) {
        m_lastVisibleReload = reload;
        emit(state().copyWith({.isLoading = true}));
    }

    QList<DownloadHistoryModel> downloads;
    QList<DownloadFolderModel> folders;
    std::exception_ptr failure;
    QString failureText;
    try {
        downloads = co_await DownloadHistoryRepository::instance().getAll();
        if (!self) {
            co_return;
        }
        folders = co_await HistoryFolderRepository::instance().getAllFolders();
    } catch (...) {
        failure = std::current_exception();
        failureText = describeCurrentException();
    }
    if (!self || isClosed()) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }
    if (failure) {
        // The page must not keep spinning: the newest visible reload owns the flag. Without
        // lists ever read, the views say that the read failed rather than that there is none.
        HistoryState::Changes changes;
        if (reload == m_lastVisibleReload) {
            changes.isLoading = false;
        }
        if (!hasLoaded()) {
            changes.loadFailed = true;
        }
        emit(state().copyWith(std::move(changes)));
        addError(failureText);
        std::rethrow_exception(failure);
    }
    if (reload < m_lastDeliveredReload) {
        co_return;  // a newer reload has already shown newer lists
    }
    m_lastDeliveredReload = reload;
    // Built from the state as it is now, so a selection made while reading survives.
    emit(state().copyWith({.downloads = std::move(downloads),
                           .folders = std::move(folders),
                           .isLoading = false,
                           .loadFailed = false}));
}

QCoro::Task<> HistoryCubit::reloadQuietly() {
    try {
        co_await loadDownloads(true);
    } catch (...) {
        // loadDownloads has reported it to the state observer already.
    }
}

void HistoryCubit::listenToProgress(ProgressReloads reloads) {
    m_progressSubscription.cancel();
    m_progressReloads = reloads;
    if (isClosed()) {
        return;
    }
    m_progressSubscription = FfmpegDownloadService::instance().progressStream().listen(
        this, [this](const DownloadProgress& event) { onProgress(event); });
}

void HistoryCubit::onProgress(const DownloadProgress& event) {
    if (isClosed() || !(event.isCompleted || isReloadStep(event.progress))) {
        return;
    }
    if (m_progressReloads == ProgressReloads::onceLoaded && needsFirstLoad()) {
        return;  // the first load reads what the events would have
    }
    // Events do not wait for each other's reloads; the numbering keeps the newest lists.
    spawn(reloadQuietly(), QStringLiteral("HistoryCubit"));
}

void HistoryCubit::close() {
    m_progressSubscription.cancel();
    Cubit<HistoryState>::close();
}

void HistoryCubit::selectFolder(std::optional<QString> folderId) {
    emit(state().copyWith({.selectedFolderId = [&folderId] { return folderId; }}));
}

void HistoryCubit::toggleSelectionMode() {
    emit(state().copyWith({.isSelectionMode = !state().isSelectionMode, .selectedItemIds = QStringList()}));
}

void HistoryCubit::toggleItemSelection(const QString& id) {
    if (!state().isSelectionMode) {
        return;
    }
    QStringList ids = state().selectedItemIds;
    if (!ids.removeOne(id)) {
        ids.append(id);
    }
    emit(state().copyWith({.selectedItemIds = std::move(ids)}));
}

void HistoryCubit::selectAll(const QStringList& ids) {
    if (!state().isSelectionMode) {
        return;
    }
    emit(state().copyWith({.selectedItemIds = ids}));
}

QCoro::Task<> HistoryCubit::deleteDownload(QString id) {
    QPointer<HistoryCubit> self(this);
    co_await FfmpegDownloadService::instance().deleteDownload(id);
    if (self) {
        co_await loadDownloads();
    }
}

QCoro::Task<> HistoryCubit::deleteDownloads(QStringList ids) {
    if (ids.isEmpty()) {
        co_return;
    }
    QPointer<HistoryCubit> self(this);
    co_await FfmpegDownloadService::instance().deleteDownloads(std::move(ids));
    if (self) {
        co_await loadDownloads();
    }
}

QCoro::Task<> HistoryCubit::cancelDownload(QString id) {
    QPointer<HistoryCubit> self(this);
    co_await FfmpegDownloadService::instance().cancelDownload(id);
    if (self) {
        co_await loadDownloads();
    }
}

QCoro::Task<> HistoryCubit::resumeDownload(QString id) {
    QPointer<HistoryCubit> self(this);
    co_await FfmpegDownloadService::instance().resumeDownload(id);
    if (self) {
        co_await loadDownloads(true);
    }
}

QCoro::Task<> HistoryCubit::assignItemToFolder(QString id, std::optional<QString> folderId) {
    QPointer<HistoryCubit> self(this);
    const std::optional<DownloadHistoryModel> record =
        co_await DownloadHistoryRepository::instance().getById(id);
    if (!record) {
        co_return;
    }
    // Only the folder column (and the change time): a whole-row write of the record read above
    // would put back the status and progress that a running download stored meanwhile.
    DownloadHistoryChanges changes;
    changes.folderId.emplace(std::move(folderId));
    co_await DownloadHistoryRepository::instance().updateFields(id, std::move(changes));
    if (self) {
        co_await loadDownloads(true);
    }
}

QCoro::Task<> HistoryCubit::assignItemsToFolder(QStringList ids, std::optional<QString> folderId) {
    if (ids.isEmpty()) {
        co_return;
    }
    QPointer<HistoryCubit> self(this);
    // Only the folder column (and the change time), as for one record.
    DownloadHistoryChanges changes;
    changes.folderId.emplace(std::move(folderId));
    co_await DownloadHistoryRepository::instance().updateFieldsOf(std::move(ids), std::move(changes));
    if (self) {
        co_await loadDownloads(true);
    }
}

QCoro::Task<> HistoryCubit::assignSelectedItemsToFolder(std::optional<QString> folderId) {
    const QStringList ids = state().selectedItemIds;
    if (ids.isEmpty()) {
        co_return;
    }
    QPointer<HistoryCubit> self(this);
    co_await assignItemsToFolder(ids, std::move(folderId));
    if (!self) {
        co_return;
    }
    emit(state().copyWith({.isSelectionMode = false, .selectedItemIds = QStringList()}));
}

QCoro::Task<> HistoryCubit::createFolder(QString name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    QPointer<HistoryCubit> self(this);
    co_await HistoryFolderRepository::instance().createFolder(trimmed);
    const QString event = QStringLiteral("create_folder");
    const QVariantMap parameters{{QStringLiteral("folder_name"), trimmed}};
    co_await FirebaseAnalyticsService::instance().logEvent(event, parameters);
    if (self) {
        co_await loadDownloads(true);
    }
}

QCoro::Task<> HistoryCubit::renameFolder(QString folderId, QString newName) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    QList<DownloadFolderModel> folders = state().folders;
    const auto it =
        std::find_if(folders.begin(), folders.end(),
                     [&folderId](const DownloadFolderModel& folder) { return folder.id == folderId; });
    if (it == folders.end()) {
        co_return;
    }
    *it = it->copyWith(trimmed);
    const DownloadFolderModel renamed = *it;
    emit(state().copyWith({.folders = std::move(folders)}));

    const std::function<QCoro::Task<>()> store = [&renamed] {
        return HistoryFolderRepository::instance().updateFolder(renamed);
    };
    co_await storeFolderChange(store);
}

QCoro::Task<> HistoryCubit::deleteFolder(QString folderId) {
    QList<DownloadFolderModel> folders = state().folders;
    folders.removeIf([&folderId](const DownloadFolderModel& folder) { return folder.id == folderId; });
    std::optional<QString> selected = state().selectedFolderId;
    if (selected == folderId) {
        selected.reset();
    }
    emit(state().copyWith(
        {.folders = std::move(folders), .selectedFolderId = [&selected] { return selected; }}));

    const std::function<QCoro::Task<>()> store = [&folderId] {
        return HistoryFolderRepository::instance().deleteFolder(folderId);
    };
    co_await storeFolderChange(store);
}

QCoro::Task<> HistoryCubit::storeFolderChange(std::function<QCoro::Task<>()> store) {
    QPointer<HistoryCubit> self(this);
    std::exception_ptr failure;
    try {
        co_await store();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The list already shows a change that was not stored: read back what was.
        if (self) {
            co_await reloadQuietly();
        }
        std::rethrow_exception(failure);
    }
    // The folder is gone: a failing reload is reported to the observer but does not make the
    // deletion look failed to the caller.
    if (self) {
        co_await reloadQuietly();
    }
}

QCoro::Task<bool> HistoryCubit::updateDownloadFile(QString id, QString newPath, QString newFormat,
                                                   std::optional<qint64> newDurationMs) {
    QPointer<HistoryCubit> self(this);
    const std::optional<DownloadHistoryModel> record =
        co_await DownloadHistoryRepository::instance().getById(id);
    if (!record) {
        co_return false;
    }
    const QFileInfo file(newPath);
    DownloadHistoryChanges changes;
    changes.savePath = newPath;
    changes.format = std::move(newFormat);
    changes.fileSize = file.isFile() ? file.size() : record->fileSize;
    if (newDurationMs && *newDurationMs > 0) {
        // The card shows whole seconds: a 5.9 s edit reads 00:06.
        changes.duration = (*newDurationMs + 500) / 1000;
    }
    co_await DownloadHistoryRepository::instance().updateFields(id, changes);
    // Stored: the record points at the new file. A failing reload is reported to the observer
    // (by loadDownloads) but does not make the update look failed, or the caller would treat
    // the new file as unowned and the old one as still in use.
    bool reloaded = true;
    if (self) {
        try {
            co_await loadDownloads();
        } catch (...) {
            reloaded = false;
        }
    }
    if (self && !reloaded && !isClosed()) {
        // The list shows what was stored, also without a fresh read.
        QList<DownloadHistoryModel> downloads = state().downloads;
        for (DownloadHistoryModel& listed : downloads) {
            if (listed.id == id) {
                listed.savePath = *changes.savePath;
                listed.format = *changes.format;
                listed.fileSize = *changes.fileSize;
                listed.duration = changes.duration.value_or(listed.duration);
            }
        }
        emit(state().copyWith({.downloads = std::move(downloads)}));
    }
    co_return true;
}
