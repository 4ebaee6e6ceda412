#include "app_engine.h"

#include <QTimer>

#include "main_production.h"
#include "platform/core/task_utils.h"

AppEngine::AppEngine(QObject* parent) : QObject(parent), m_root(new QWidget()) {
    m_root->setObjectName(QStringLiteral("AppRoot"));
    m_root->setAutoFillBackground(true);
}

AppEngine::~AppEngine() = default;

QWidget* AppEngine::rootWidget() const { return m_root; }

void AppEngine::run() {
    QTimer::singleShot(0, this, [this] { spawn(appMain(m_root), QStringLiteral("Startup")); });
}
