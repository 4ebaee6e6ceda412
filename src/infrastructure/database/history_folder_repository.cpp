/*
 * Holds the process-wide folder repository in a function-local shared pointer. It is created on
 * the first instance() call as the SQLite implementation, with no retrying layer around it, and
 * setInstance can replace it.
 */
#include "infrastructure/database/history_folder_repository.h"

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_history_folder_repository.h"

namespace {
std::shared_ptr<HistoryFolderRepository>& current() {
    static std::shared_ptr<HistoryFolderRepository> repository;
    return repository;
}
}  // namespace

HistoryFolderRepository& HistoryFolderRepository::instance() {
    auto& repository = current();
    // A null pointer, at start or after setInstance(nullptr), makes this call build the default
    // again.
    if (!repository) {
        repository = std::make_shared<SqliteHistoryFolderRepository>(DatabaseHelper::instance());
    }
    return *repository;
}

void HistoryFolderRepository::setInstance(std::shared_ptr<HistoryFolderRepository> repository) {
    current() = std::move(repository);
}
