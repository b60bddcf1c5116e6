#pragma once

// The chores section's body: one row per chore due, in the briefing's order.

#include "model/briefing.h"
#include "panel_context.h"

#include <QWidget>

namespace pinnet {

class ChoresBody : public QWidget
{
    Q_OBJECT
public:
    ChoresBody(PanelContext &context, QWidget *parent = nullptr);

    // Shows the briefing's chores, updating the rows in place.
    void setBriefing(const Briefing &briefing);

private:
    PanelContext &m_context;
};

} // namespace pinnet
