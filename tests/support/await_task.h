#pragma once

#include "support/wait_for_task.h"

// Older spelling of TestTasks::waitFor, kept for the tests that use it.
template <class T>
T awaitTask(QCoro::Task<T> task) {
    return TestTasks::waitFor(std::move(task));
}

inline void awaitTask(QCoro::Task<> task) {
    TestTasks::waitFor(std::move(task));
}
