/*
 * Helpers shared by the shell's view tests: global quiet set-up, event pumping, a centred click,
 * and a factory that shows a window hosting the root App view and waits until it has loaded.
 */
#include "shell_test_kit.h"

#include <QTest>
#include <QVBoxLayout>

#include "app/app.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/shared/views/motion.h"
#include "platform/logging/logger.h"
#include "support/fake_remote_config_service.h"

namespace ShellTestKit {
void init() {
    Logger::setConsoleEnabled(false);
    Motion::setDurationScale(0.0);
    // The home page takes its state holder from the locator; these tests resolve no links.
    sl.registerFactory<HomeCubit>([] { return std::make_shared<HomeCubit>(HomeCubitUsecases{}); });
}

void settle() {
    // Several passes, because handling one event can post further ones.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

void click(QWidget* widget) {
    // Pending layouts first, so the click lands where the widget is drawn.
    settle();
    // The centre in the widget's own coordinates, which is what the QTest mouse functions take.
    const QPoint at = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

Shell openShell(std::shared_ptr<FakeRemoteConfigService> flags, QSize size) {
    Shell shell;
    shell.window = std::make_unique<QWidget>();
    shell.window->resize(size);
    auto* layout = new QVBoxLayout(shell.window.get());
    // No margins, so the App fills the whole window and the window size is the view size.
    layout->setContentsMargins(0, 0, 0, 0);
    shell.app = new App(shell.window.get(), std::move(flags));
    layout->addWidget(shell.app);
    shell.window->show();
    // Both waits only warn on timeout and still return the shell; a test relying on it then fails
    // on its own checks.
    if (!QTest::qWaitForWindowExposed(shell.window.get())) {
        qWarning("window not exposed");
    }
    if (!QTest::qWaitFor([&shell] { return shell.app->isLoaded(); })) {
        qWarning("root view not loaded");
    }
    return shell;
}
}  // namespace ShellTestKit
