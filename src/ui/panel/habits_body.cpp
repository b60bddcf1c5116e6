#include "habits_body.h"

namespace pinnet {

// The rows arrive with the panel's working parts; until then the place stays empty.
HabitsBody::HabitsBody(PanelContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}

void HabitsBody::setBriefing(const Briefing &) {}

} // namespace pinnet
