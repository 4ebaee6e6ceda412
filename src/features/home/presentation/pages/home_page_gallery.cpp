// The gallery tools as the home screen runs them: the flow holds the steps.
#include "features/gallery/presentation/pages/gallery_tool_flow.h"
#include "features/home/presentation/pages/home_page.h"

QCoro::Task<> HomePage::handleGalleryToolSelected(GalleryEditorTool tool) {
    QPointer<GalleryToolFlow> flow(m_galleryToolFlow);
    if (flow) {
        co_await flow->handleGalleryToolSelected(tool);
    }
}
