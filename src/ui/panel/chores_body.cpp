#include "chores_body.h"

namespace pinnet {

// The rows arrive with the panel's working parts; until then the place stays empty.
ChoresBody::ChoresBody(PanelContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
}

void ChoresBody::setBriefing(const Briefing &) {}

} // namespace pinnet
