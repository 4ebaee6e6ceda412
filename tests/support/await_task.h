#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// Runs a coroutine to its end in a nested event loop (tests only) and gives back its result,
// rethrowing what it threw.
namespace detail {
template <class T>
QCoro::Task<std::optional<T>> captureOutcome(QCoro::Task<T> task, std::exception_ptr* error) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> captureVoidOutcome(QCoro::Task<> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
}  // namespace detail

template <class T>
T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::captureOutcome(std::move(task), &error));
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::captureVoidOutcome(std::move(task), &error));
    if (error) {
        std::rethrow_exception(error);
    }
}
