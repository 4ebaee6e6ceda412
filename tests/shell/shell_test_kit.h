#pragma once

#include <QLocale>
#include <QWidget>
#include <memory>

class App;
class FakeRemoteConfigService;

// Set-up shared by the shell's view tests.
namespace ShellTestKit {
// Quiet logs and zero-length animations; call from initTestCase.
void init();
void click(QWidget* widget);
// Runs the posted events a few times over, so layouts that ripple up settle.
void settle();
// A shown window of `size` holding a root view on `flags`; waits until it is loaded.
struct Shell {
    std::unique_ptr<QWidget> window;
    App* app = nullptr;
};
Shell openShell(std::shared_ptr<FakeRemoteConfigService> flags, QSize size = QSize(1200, 800));
}  // namespace ShellTestKit
