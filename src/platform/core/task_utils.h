#pragma once

#include <QCoroTask>
#include <QString>

// Runs a task nobody awaits. Whatever it throws is caught and logged with `tag`, so
// exceptions never cross the event loop.
void spawn(QCoro::Task<> task, const QString& tag = QStringLiteral("task"));
