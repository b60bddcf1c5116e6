#pragma once

// A wake monitor the test drives: the machine "woke" when the test says so.

#include "app/wake_monitor.h"

namespace pinnet::test {

class ManualWake : public WakeMonitor
{
public:
    void wake() { Q_EMIT woke(); }
};

} // namespace pinnet::test
