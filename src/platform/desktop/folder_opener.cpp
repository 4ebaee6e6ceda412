/*
 * Holds the process-wide FolderOpener in one static shared pointer, filled lazily with an
 * XdgFolderOpener.
 */
#include "platform/desktop/folder_opener.h"

#include "platform/desktop/xdg_folder_opener.h"

namespace {
std::shared_ptr<FolderOpener>& installed() {
    static std::shared_ptr<FolderOpener> opener;
    return opener;
}
}  // namespace

FolderOpener& FolderOpener::instance() {
    auto& opener = installed();
    if (!opener) {
        opener = std::make_shared<XdgFolderOpener>();
    }
    return *opener;
}

// Installing null makes the next instance() build a fresh XdgFolderOpener.
void FolderOpener::setInstance(std::shared_ptr<FolderOpener> opener) {
    installed() = std::move(opener);
}
