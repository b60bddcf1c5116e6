#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>

namespace pinnet {

// Every wait of the program (retry pauses, the spending re-pull) goes through one of
// these, so tests can make them instant and record what was asked for.
using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

// Waits on a timer, without blocking the event loop.
Sleeper realSleeper();

} // namespace pinnet
