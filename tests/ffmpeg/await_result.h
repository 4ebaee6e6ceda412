#pragma once

#include <QCoroTask>
#include <QTest>
#include <exception>
#include <optional>
#include <stdexcept>

// Runs a task to its end in a nested loop and rethrows what it threw (QCoro::waitFor hangs on
// a task that throws).
template <class T>
T awaitResult(QCoro::Task<T> task, int timeoutMs = 60000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto runner = run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) {
        throw std::runtime_error("the task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}
