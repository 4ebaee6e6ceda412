#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "features/history/presentation/cubit/history_state.h"
#include "infrastructure/service/download_progress.h"
#include "platform/core/event_stream.h"
#include "platform/state/cubit.h"

// The one state holder of the download history and the user's folders. The home screen
// creates it, loads it, connects it to the download engine's events and closes it; the views
// read its state and change the history only through its operations, each of which ends by
// reloading the lists from the database.
//
// It works on the process-wide history repositories, download engine and analytics service.
// Reloads are numbered: a reload that ends after a newer one has delivered its lists is
// dropped, so the newest lists stay on screen. After close nothing changes the state.
class HistoryCubit : public Cubit<HistoryState> {
    Q_OBJECT
public:
    explicit HistoryCubit(QObject* parent = nullptr);
    ~HistoryCubit() override;

    // Reads every record and folder and delivers them. A visible reload shows the loading flag
    // while it runs; when it fails the flag goes off, the lists stay and the error is reported
    // (and rethrown).
    QCoro::Task<> loadDownloads(bool silent = false);
    // Whether events reload before anything loaded the lists: a holder whose lists nobody
    // reads until a history view is first shown (the home screen's) leaves them unread, and
    // so unheld, until then.
    enum class ProgressReloads { always, onceLoaded };
    // Follows the engine's events: a percent that is a multiple of 10, or a completion,
    // starts a silent reload. Replaces any earlier subscription.
    void listenToProgress(ProgressReloads reloads = ProgressReloads::always);
    // Whether a load of the lists has been started.
    bool hasStartedLoading() const { return m_reloadsStarted > 0; }
    // Whether a read has delivered the lists (a failed one delivers nothing).
    bool hasLoaded() const { return m_lastDeliveredReload > 0; }
    // Whether a read runs now.
    bool isReading() const { return m_readsRunning > 0; }
    // Nothing delivered the lists and nothing is reading them: the next view to show them
    // must read them (after a failed read too).
    bool needsFirstLoad() const { return !hasLoaded() && !isReading(); }
    // Ends the subscription; no state changes afterwards.
    void close() override;

    // absent: every record.
    void selectFolder(std::optional<QString> folderId);
    // Flips the mode and empties the selection.
    void toggleSelectionMode();
    // Selection mode only: adds the id, or removes it when selected.
    void toggleItemSelection(const QString& id);
    // Selection mode only: the selection becomes `ids`, in that order.
    void selectAll(const QStringList& ids);

    // The engine deletes the record and the file; then a visible reload.
    QCoro::Task<> deleteDownload(QString id);
    // A bulk delete in one pass: the engine deletes every record in one transaction, then
    // their files; then one visible reload, however many there were.
    QCoro::Task<> deleteDownloads(QStringList ids);
    // The engine cancels it when it is its most recent download; then a visible reload.
    QCoro::Task<> cancelDownload(QString id);
    // The engine starts the whole download again; then a silent reload.
    QCoro::Task<> resumeDownload(QString id);
    // Moves an existing record into a folder (absent: out of any folder); then a silent reload.
    QCoro::Task<> assignItemToFolder(QString id, std::optional<QString> folderId);
    // Moves existing records into a folder in one write (unknown ids are skipped; each row's
    // change time follows the order of `ids`); then one silent reload.
    QCoro::Task<> assignItemsToFolder(QStringList ids, std::optional<QString> folderId);
    // Moves the selected records in one write, in selection order, then leaves selection
    // mode. Nothing happens without a selection.
    QCoro::Task<> assignSelectedItemsToFolder(std::optional<QString> folderId);

    // A blank name (after trimming) does nothing; otherwise the folder is stored, the
    // "create_folder" event logged and the lists reloaded silently.
    QCoro::Task<> createFolder(QString name);
    // Shows the new name at once, stores it and reloads silently. A blank name or an unknown
    // id does nothing; a failed store puts the stored name back through a reload.
    QCoro::Task<> renameFolder(QString folderId, QString newName);
    // Hides the folder at once (leaving it shows every record), deletes it in the database,
    // where its records stay without folder, and reloads silently. A failed delete brings the
    // folder back through a reload and fails the task; the task fails for nothing else.
    QCoro::Task<> deleteFolder(QString folderId);

    // Points a record at an edited file: its path, format and size (the new file's length, or
    // the old size when there is no file there); then a visible reload.
    // After an edit: the record points at its new file, with that file's size, and its
    // length when the edit read it (the old one otherwise).
    // False when there is no such record. Errors of the store propagate; once the change is
    // stored a failing reload is only reported, and the listed record shows the change.
    QCoro::Task<bool> updateDownloadFile(QString id, QString newPath, QString newFormat,
                                         std::optional<qint64> newDurationMs = std::nullopt);

    bool isListeningToProgress() const { return m_progressSubscription.isActive(); }

private:
    void onProgress(const DownloadProgress& event);
    // A silent reload whose failure has already been reported.
    QCoro::Task<> reloadQuietly();
    // Runs a folder write whose result the state already shows; on success a silent reload,
    // on failure a reload that puts the stored lists back, then the error again.
    QCoro::Task<> storeFolderChange(std::function<QCoro::Task<>()> store);

    EventStream<DownloadProgress>::Subscription m_progressSubscription;
    quint64 m_reloadsStarted = 0;
    quint64 m_lastDeliveredReload = 0;
    quint64 m_lastVisibleReload = 0;
    int m_readsRunning = 0;
    ProgressReloads m_progressReloads = ProgressReloads::always;
};
