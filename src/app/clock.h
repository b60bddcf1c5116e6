#pragma once

// The one way the program asks what time it is, so tests can set the time.

#include "model/briefing.h"

#include <functional>

namespace pinnet {

using Clock = std::function<Instant()>;

// The system's wall clock, in seconds since 1970.
Instant systemNow();

} // namespace pinnet
