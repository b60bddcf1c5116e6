/*
 * Builds the timer-backed wait as a coroutine lambda that captures nothing.
 */
#include "sleeper.h"

#include <QCoroTimer>

namespace pinnet {

Sleeper realSleeper()
{
    return [](std::chrono::milliseconds duration) -> QCoro::Task<> {
        co_await QCoro::sleepFor(duration);
    };
}

} // namespace pinnet
