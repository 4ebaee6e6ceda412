#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

#include "infrastructure/di/startup_services.h"

// Builds the root view once start-up has finished.
using RootViewBuilder = std::function<QCoro::Task<QWidget*>()>;

// The ordered start-up sequence: camera delegate, UI error handler, wiring, state-holder
// observer, cloud services (a failure there is logged and start-up goes on), the debug-mode
// line and the configuration banner; ends by placing the built root view into `host`.
QCoro::Task<> bootstrap(RootViewBuilder builder, QWidget* host,
                        StartupServices services = StartupServices::defaults());
