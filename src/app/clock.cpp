/*
 * Reads the system's wall clock, keeping milliseconds as a fraction: 1500 ms gives 1.5.
 */
#include "clock.h"

#include <QDateTime>

namespace pinnet {

Instant systemNow()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace pinnet
