#pragma once

#include <QCoroTask>
#include <QWidget>

// Entry of App: copies the build configuration into AppConfig and runs the start-up sequence.
QCoro::Task<> appMain(QWidget* host);
