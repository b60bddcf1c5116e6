#include "spending_section.h"

namespace pinnet {

// The rows arrive with the panel's working parts; until then the place stays empty.
SpendingSection::SpendingSection(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
}

void SpendingSection::setSpending(const Spending &) {}

} // namespace pinnet
