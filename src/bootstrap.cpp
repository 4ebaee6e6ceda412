#include "bootstrap.h"

#include <QVBoxLayout>

#include "infrastructure/di/app_state_observer.h"
#include "platform/state/cubit.h"

QCoro::Task<> bootstrap(RootViewBuilder builder, QWidget* host) {
    CubitBase::setObserver(std::make_shared<AppStateObserver>());
    QWidget* root = co_await builder();
    if (root && host) {
        auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
    }
}
