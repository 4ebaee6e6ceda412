/*
 * Always answers true, with nothing to ask or check.
 */
#include "infrastructure/service/storage_permission.h"

QCoro::Task<bool> resolveStoragePermission() {
    co_return true;
}
