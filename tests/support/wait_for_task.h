#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop (tests only) and gives back its value or
// rethrows what it threw. QCoro::waitFor never returns when the task throws.
namespace TestTasks {
namespace detail {
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done,
                      QEventLoop& loop) {
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done,
                                 QEventLoop& loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace detail

template <class T>
T waitFor(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    detail::capture(std::move(task), value, error, done, loop);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

inline void waitFor(QCoro::Task<> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::captureVoid(std::move(task), error, done, loop);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}
}  // namespace TestTasks
