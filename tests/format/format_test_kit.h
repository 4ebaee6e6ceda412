#pragma once

#include <QWidget>
#include <memory>

class OverlayHost;
class FakeFfmpegDownloadService;
class FakeReviewService;
class TestEnvironment;
struct ViewHarness;

// Set-up of the download-flow view tests: a shown window with its overlay host, a fake
// engine and review prompt installed, zero-length animations.
namespace FormatTestKit {
void init();  // from initTestCase
void click(QWidget* widget);

struct Window {
    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<ViewHarness> harness;
    QWidget* window = nullptr;
    OverlayHost* host = nullptr;
    std::shared_ptr<FakeFfmpegDownloadService> engine;
    std::shared_ptr<FakeReviewService> review;
    ~Window();
};
std::unique_ptr<Window> openWindow();

// The content of the top overlay route as a T, or null.
template <class T>
T* topContent(OverlayHost* host);
QWidget* topContentWidget(OverlayHost* host);

template <class T>
T* topContent(OverlayHost* host) {
    return qobject_cast<T*>(topContentWidget(host));
}
}  // namespace FormatTestKit
