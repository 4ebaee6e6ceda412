/*
 * Wraps another history repository and keeps, per row id, the narrow changes that the inner store
 * refused. Every operation except the two deletes first flushes any waiting changes and then calls
 * the inner store. Reads lay the waiting values over the rows they return. Writes either fold the
 * waiting values into what they send or drop the ones a successful write has covered. The queue
 * m_unsaved is the only state and is shared by every call; because the calls are coroutines,
 * another call may change it while one is suspended in a co_await.
 */
#include "infrastructure/database/retrying_history_repository.h"

#include <QSet>
#include <algorithm>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"

namespace {
// Calls `visit` with each column of a narrow update, as a pointer to its member.
template <class Visit>
void forEachColumn(Visit&& visit) {
    // This list must name every optional field of DownloadHistoryChanges; a field left out would
    // be neither merged nor removed by without.
    visit(&DownloadHistoryChanges::status);
    visit(&DownloadHistoryChanges::progress);
    visit(&DownloadHistoryChanges::fileSize);
    visit(&DownloadHistoryChanges::url);
    visit(&DownloadHistoryChanges::savePath);
    visit(&DownloadHistoryChanges::format);
    visit(&DownloadHistoryChanges::duration);
    visit(&DownloadHistoryChanges::folderId);
}
}  // namespace

DownloadHistoryChanges RetryingHistoryRepository::merged(DownloadHistoryChanges earlier,
                                                         const DownloadHistoryChanges& later) {
    // Each `column` is a pointer to member, so `later.*column` is the optional itself, and its
    // truth means the field was given. Example: earlier {status=failed, progress=10} and later
    // {progress=20} give {status=failed, progress=20}.
    forEachColumn([&](auto column) {
        if (later.*column) {
            earlier.*column = later.*column;
        }
    });
    return earlier;
}

DownloadHistoryChanges RetryingHistoryRepository::without(DownloadHistoryChanges changes,
                                                          const DownloadHistoryChanges& written) {
    // Only whether `written` sets a field matters, not its value: {status, progress} without
    // {progress} leaves {status}.
    forEachColumn([&](auto column) {
        if (written.*column) {
            (changes.*column).reset();
        }
    });
    return changes;
}

// Fields are mapped by hand here rather than through forEachColumn, so a new change field must be
// added here too. A given folderId copies the inner optional, so a given nullopt clears the
// record's folder.
DownloadHistoryModel RetryingHistoryRepository::applied(DownloadHistoryModel record,
                                                        const DownloadHistoryChanges& changes) {
    if (changes.status) {
        record.status = *changes.status;
    }
    if (changes.progress) {
        record.progress = *changes.progress;
    }
    if (changes.fileSize) {
        record.fileSize = *changes.fileSize;
    }
    if (changes.url) {
        record.url = *changes.url;
    }
    if (changes.savePath) {
        record.savePath = *changes.savePath;
    }
    if (changes.format) {
        record.format = *changes.format;
    }
    if (changes.duration) {
        record.duration = *changes.duration;
    }
    if (changes.folderId) {
        record.folderId = *changes.folderId;
    }
    return record;
}

QCoro::Task<bool> RetryingHistoryRepository::flush() {
    // The keys are copied first because other calls may add or remove entries while this loop is
    // suspended in its writes.
    const QList<QString> ids = m_unsaved.keys();
    for (const QString& id : ids) {
        if (!m_unsaved.contains(id)) {
            continue;  // written meanwhile
        }
        DownloadHistoryChanges changes = m_unsaved.value(id);
        bool stored = false;
        try {
            // A copy of the entry is written, so the entry itself may change during the await.
            co_await m_inner->updateFields(id, changes);
            stored = true;
        } catch (...) {
            Logger::debug(QStringLiteral("🗄️ [Database] Unsaved change of ") + id +
                          QStringLiteral(" still waits: ") + describeCurrentException());
        }
        if (!stored) {
            // Stops at the first refusal, leaving that id and every id after it waiting. The reads
            // and writes that flush first ignore this result and go on.
            co_return false;
        }
        // Only what was written leaves the queue; a change that came in meanwhile stays.
        const DownloadHistoryChanges now = m_unsaved.value(id);
        // Applying both change sets to empty records compares them field by field. The entry
        // leaves the queue only if it still holds exactly what was written. A newer value added
        // meanwhile keeps the whole entry for the next flush, and an entry removed meanwhile stays
        // removed.
        if (applied(DownloadHistoryModel{}, now) == applied(DownloadHistoryModel{}, changes)) {
            m_unsaved.remove(id);
        }
        // Logged once the write succeeded, whether or not newer values keep the entry waiting.
        Logger::debug(QStringLiteral("🗄️ [Database] Stored the waiting change of ") + id);
    }
    co_return true;
}

QCoro::Task<QList<DownloadHistoryModel>> RetryingHistoryRepository::getAll() {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    // Changes still waiting after a refused flush are laid over the returned rows, so the reader
    // sees them as if stored.
    QList<DownloadHistoryModel> records = co_await m_inner->getAll();
    if (!m_unsaved.isEmpty()) {
        for (DownloadHistoryModel& record : records) {
            const auto it = m_unsaved.constFind(record.id);
            if (it != m_unsaved.cend()) {
                record = applied(std::move(record), *it);
            }
        }
    }
    co_return records;
}

QCoro::Task<QList<DownloadHistoryModel>> RetryingHistoryRepository::getByStatus(
    QList<DownloadStatus> statuses) {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    // The inner query filters on stored statuses, so these rows still need correcting for waiting
    // statuses.
    QList<DownloadHistoryModel> records = co_await m_inner->getByStatus(statuses);
    if (m_unsaved.isEmpty()) {
        co_return records;
    }
    // An unsaved status moves a row out of the answer or into it.
    QList<DownloadHistoryModel> shown;
    QSet<QString> read;
    for (DownloadHistoryModel& record : records) {
        read.insert(record.id);
        const auto it = m_unsaved.constFind(record.id);
        if (it != m_unsaved.cend()) {
            record = applied(std::move(record), *it);
        }
        // A row whose waiting status lies outside `statuses` is dropped. Example: when asking for
        // downloading, a stored downloading row with a waiting failed status is left out.
        if (statuses.contains(record.status)) {
            shown.append(std::move(record));
        }
    }
    QList<QString> joining;
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        // Rows whose stored status did not match but whose waiting status does are missing from
        // the inner answer, so they are fetched one by one.
        if (!read.contains(it.key()) && it->status && statuses.contains(*it->status)) {
            joining.append(it.key());
        }
    }
    for (const QString& id : joining) {
        std::optional<DownloadHistoryModel> record = co_await m_inner->getById(id);
        // The entry is looked up again after the await. A row gone from the store or an entry
        // cleared meanwhile is skipped.
        const auto it = m_unsaved.constFind(id);
        if (record && it != m_unsaved.cend()) {
            DownloadHistoryModel changed = applied(std::move(*record), *it);
            if (statuses.contains(changed.status)) {
                shown.append(std::move(changed));
            }
        }
    }
    // Fetched rows were appended at the end, so the list is sorted newest first again. The stable
    // sort keeps the inner order for equal creation times. Without joined rows, removals alone
    // keep the inner order.
    if (!joining.isEmpty()) {
        std::stable_sort(shown.begin(), shown.end(),
                         [](const DownloadHistoryModel& a, const DownloadHistoryModel& b) {
                             return a.createdAt > b.createdAt;
                         });
    }
    co_return shown;
}

QCoro::Task<std::optional<DownloadHistoryModel>> RetryingHistoryRepository::getById(QString id) {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    std::optional<DownloadHistoryModel> record = co_await m_inner->getById(id);
    const auto it = m_unsaved.constFind(id);
    // Waiting changes for a row the store no longer has do not become a record.
    if (record && it != m_unsaved.cend()) {
        record = applied(std::move(*record), *it);
    }
    co_return record;
}

QCoro::Task<> RetryingHistoryRepository::insert(DownloadHistoryModel record) {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    // Insert leaves any waiting entry for the same id in place, and that entry is laid over later
    // reads.
    co_await m_inner->insert(std::move(record));
}

QCoro::Task<> RetryingHistoryRepository::update(DownloadHistoryModel record) {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    const QString id = record.id;
    // The whole row carries whatever waited for it.
    if (const auto it = m_unsaved.constFind(id); it != m_unsaved.cend()) {
        // Waiting fields override the given record. The entry is dropped only after the full write
        // succeeds; a failing update throws before that line and keeps it.
        record = applied(std::move(record), *it);
    }
    co_await m_inner->update(std::move(record));
    m_unsaved.remove(id);
}

QCoro::Task<> RetryingHistoryRepository::updateFields(QString id, DownloadHistoryChanges changes) {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    // Written together with what still waits for the row, so an older waiting value never
    // lands after a newer one.
    const DownloadHistoryChanges all = merged(m_unsaved.value(id), changes);
    std::exception_ptr failure;
    try {
        co_await m_inner->updateFields(id, all);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The entry is read again after the await, so a change that another call queued meanwhile
        // stays, with the new fields laid over it.
        m_unsaved.insert(id, merged(m_unsaved.value(id), changes));
        std::rethrow_exception(failure);
    }
    // On success the whole entry for the id is dropped.
    m_unsaved.remove(id);
}

QCoro::Task<> RetryingHistoryRepository::deleteById(QString id) {
    // Waiting changes are dropped before the delete and are not put back if it fails.
    m_unsaved.remove(id);
    co_await m_inner->deleteById(std::move(id));
}

QCoro::Task<> RetryingHistoryRepository::updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) {
    if (!m_unsaved.isEmpty()) {
        co_await flush();
    }
    std::exception_ptr failure;
    try {
        // The bulk write is one transaction, so a failure means nothing was written. Every id in
        // `ids` then gets the changes queued, including ids the store does not have.
        co_await m_inner->updateFieldsOf(ids, changes);
    } catch (...) {
        failure = std::current_exception();
    }
    for (const QString& id : std::as_const(ids)) {
        const auto it = m_unsaved.find(id);
        if (failure) {
            m_unsaved.insert(id, merged(it != m_unsaved.end() ? *it : DownloadHistoryChanges{}, changes));
        } else if (it != m_unsaved.end()) {
            // The newer values are stored: what still waits must not write older ones over them.
            *it = without(*it, changes);
            if (it->isEmpty()) {
                m_unsaved.erase(it);
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<QList<DownloadHistoryModel>> RetryingHistoryRepository::deleteByIds(QList<QString> ids) {
    // Taken out while the rows go, so no flush meanwhile writes them; a delete that fails
    // deletes nothing, and the rows it leaves still wait for their changes.
    QHash<QString, DownloadHistoryChanges> waiting;
    for (const QString& id : std::as_const(ids)) {
        if (auto it = m_unsaved.find(id); it != m_unsaved.end()) {
            waiting.insert(id, it.value());
            m_unsaved.erase(it);
        }
    }
    std::exception_ptr failure;
    QList<DownloadHistoryModel> removed;
    try {
        // After a success, the taken entries are gone along with their rows.
        removed = co_await m_inner->deleteByIds(std::move(ids));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only ids that nothing queued again during the await are restored, so a newer entry is
        // not replaced by an older one.
        for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
            if (!m_unsaved.contains(it.key())) {
                m_unsaved.insert(it.key(), it.value());
            }
        }
        std::rethrow_exception(failure);
    }
    co_return removed;
}
