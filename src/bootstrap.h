#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

// Builds the root view once start-up has finished.
using RootViewBuilder = std::function<QCoro::Task<QWidget*>()>;

// The ordered start-up sequence; ends by placing the built root view into `host`.
QCoro::Task<> bootstrap(RootViewBuilder builder, QWidget* host);
