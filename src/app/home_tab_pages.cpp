/*
 * Builds the home frame's page factories: history, folder list, folder downloads and the editor.
 * Each factory creates a new page on each call, and the editor factory chooses the audio or the
 * video editor from the file's path.
 */
#include "app/home_tab_pages.h"

#include "features/editor/data/audio_editor_services.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/pages/video_editor_services.h"
#include "features/history/presentation/pages/folder_downloads_page.h"
#include "features/history/presentation/pages/history_folder_list_page.h"
#include "features/history/presentation/pages/history_page.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/shared/media/media_kind.h"

namespace {
// The audio editor's services as wired at start-up (the real ones when nothing was wired).
AudioEditorServices audioEditorServices() {
    // Services registered in the service locator take precedence; otherwise the real ones are
    // built, on each editor opening.
    return sl.isRegistered<AudioEditorServices>() ? *sl.get<AudioEditorServices>()
                                                  : AudioEditorServices::real();
}
}  // namespace

HomeTabPages makeHomeTabPages() {
    HomeTabPages pages;
    pages.history = [](bool staggered, HomeTabPages::OpenEditor openEditor,
                       std::function<void()> manageFolders) {
        return new HistoryPage(staggered, std::move(openEditor), std::move(manageFolders));
    };
    // Widgets that are not a HistoryPage are ignored, so the call is harmless for any other page.
    pages.setHistoryStaggered = [](QWidget* history, bool staggered) {
        if (auto* page = qobject_cast<HistoryPage*>(history)) {
            page->setUseStaggeredLayout(staggered);
        }
    };
    pages.folderList = [](std::function<void(const DownloadFolderModel&)> openFolder) {
        return new HistoryFolderListPage(false, std::move(openFolder));
    };
    pages.folderDownloads = [](const DownloadFolderModel& folder, HomeTabPages::OpenEditor openEditor) {
        return new FolderDownloadsPage(folder, false, std::move(openEditor));
    };
    pages.editor = [](const QString& path, EditorCloseCallback onClose,
                      EditorBackHandlerRegistration onRegister) -> QWidget* {
        // Only paths recognised as audio open the audio editor; every other path opens the video
        // editor.
        if (MediaKind::isAudioPath(path)) {
            return new AudioEditorPage(path, false, std::move(onClose), std::move(onRegister),
                                       audioEditorServices());
        }
        return new VideoEditorPage(path, false, std::move(onClose), std::move(onRegister),
                                   VideoEditorServices::current());
    };
    return pages;
}
