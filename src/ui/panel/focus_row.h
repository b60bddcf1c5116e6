#pragma once

// The row at the bottom of the panel's content: habits done and the focus share.

#include "model/briefing.h"
#include "panel_context.h"

#include <QWidget>

namespace pinnet {

class FocusRow : public QWidget
{
    Q_OBJECT
public:
    FocusRow(PanelContext &context, QWidget *parent = nullptr);

    // Shows the briefing's counts, updating the rows in place.
    void setBriefing(const Briefing &briefing);

private:
    PanelContext &m_context;
};

} // namespace pinnet
