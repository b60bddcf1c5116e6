/*
 * Builds the two states that carry a payload, moving the argument in and leaving the other field
 * empty.
 */
#include "load_state.h"

#include <utility>

namespace pinnet {

LoadState LoadState::loaded(Briefing briefing)
{
    LoadState s(Kind::loaded);
    s.m_briefing = std::move(briefing);
    return s;
}

LoadState LoadState::failed(QString message)
{
    LoadState s(Kind::failed);
    s.m_message = std::move(message);
    return s;
}

} // namespace pinnet
