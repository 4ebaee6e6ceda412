#pragma once

#include <functional>
#include <memory>

#include "support/history_world.h"

// A history world and a HistoryCubit reading it, made afresh for each test function (from
// `init`) and taken down after it (from `cleanup`).
class HistoryCubitFixture {
protected:
    HistoryWorld& world() { return *m_world; }
    HistoryCubit& cubit() { return *m_cubit; }

    // The world, then `prepare` (the services the cubit takes when it is made), then the cubit.
    void makeWorld(const std::function<void()>& prepare = {}) {
        m_world = std::make_unique<HistoryWorld>();
        if (prepare) {
            prepare();
        }
        m_cubit = std::make_unique<HistoryCubit>();
    }

    // The cubit, then what `release` undoes of the test's own settings, then the world.
    void dropWorld(const std::function<void()>& release = {}) {
        m_cubit.reset();
        if (release) {
            release();
        }
        m_world.reset();
    }

    std::unique_ptr<HistoryWorld> m_world;
    std::unique_ptr<HistoryCubit> m_cubit;
};
