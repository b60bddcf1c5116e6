#pragma once

// Starting a coroutine nobody awaits (a timer tick, a wake, a button). QCoro tasks run
// eagerly and their frame outlives a dropped Task, so the work goes on; what this adds
// is that nothing it throws escapes into a promise no one will ever read.

#include <QCoroTask>
#include <utility>

namespace pinnet::detail {

template <typename T> QCoro::Task<> swallowing(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        // Failures that matter are already state (LoadState, actionError); the rest
        // has nobody to tell.
    }
}

template <typename T> void startDetached(QCoro::Task<T> &&task)
{
    swallowing(std::move(task));
}

} // namespace pinnet::detail
