// The gallery tools as the home screen runs them. For now only the request to see every
// tool is served; picking a source and opening a tool's sheet come with the tools.
#include "features/home/presentation/pages/home_page.h"

QCoro::Task<> HomePage::handleGalleryToolSelected(GalleryEditorTool tool) {
    if (tool == GalleryEditorTool::all) {
        m_navigation->setTab(HomeTab::galleryTools);
    }
    co_return;
}
