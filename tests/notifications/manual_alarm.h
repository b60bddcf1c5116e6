#pragma once

// The wall-clock alarm as a test drives it: it remembers the one time it is armed for, and
// fires or reports a clock change only when the test says so.

#include "notifications/wall_clock_alarm.h"
#include "support/manual_wake.h"

#include <optional>

namespace pinnet::test {

class ManualAlarm : public WallClockAlarm
{
public:
    std::optional<Instant> armedAt;

    void arm(Instant at) override { armedAt = at; }
    void disarm() override { armedAt.reset(); }

    // As the kernel would at the armed time (or late, after a sleep).
    void fire()
    {
        armedAt.reset();
        Q_EMIT fired();
    }
    void clockSet() { Q_EMIT clockChanged(); }
};

} // namespace pinnet::test
