#pragma once

// The habits section's body: one row per habit, not-done ones first.

#include "model/briefing.h"
#include "panel_context.h"

#include <QWidget>

namespace pinnet {

class HabitsBody : public QWidget
{
    Q_OBJECT
public:
    HabitsBody(PanelContext &context, QWidget *parent = nullptr);

    // Shows the briefing's habits, updating the rows in place.
    void setBriefing(const Briefing &briefing);

private:
    PanelContext &m_context;
};

} // namespace pinnet
