#include "focus_row.h"

namespace pinnet {

// The rows arrive with the panel's working parts; until then the place stays empty.
FocusRow::FocusRow(PanelContext &context, QWidget *parent) : QWidget(parent), m_context(context) {}

void FocusRow::setBriefing(const Briefing &) {}

} // namespace pinnet
