#pragma once

// Runs a coroutine to completion from a test function by spinning the event loop, for
// result types QCoro::waitFor cannot hold (it needs a default constructor, Result has none).

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <optional>
#include <utility>

namespace pinnet::test {

template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto run = [](QCoro::Task<T> inner, std::optional<T> &out, QEventLoop &l) -> QCoro::Task<> {
        out.emplace(co_await std::move(inner));
        l.quit();
    };
    auto runner = run(std::move(task), result, loop);
    if (!result) loop.exec();
    return std::move(*result);
}

inline void wait(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto run = [](QCoro::Task<> inner, bool &finished, QEventLoop &l) -> QCoro::Task<> {
        co_await std::move(inner);
        finished = true;
        l.quit();
    };
    auto runner = run(std::move(task), done, loop);
    if (!done) loop.exec();
}

} // namespace pinnet::test
