#pragma once

#include "model/briefing.h"

namespace pinnet {

// Where each newly fetched briefing is handed on (the meeting reminders). The shell
// wires the real one; AppState only knows this interface.
class BriefingSink
{
public:
    virtual ~BriefingSink() = default;
    virtual void scheduleUpcoming(const Briefing &briefing) = 0;
};

} // namespace pinnet
