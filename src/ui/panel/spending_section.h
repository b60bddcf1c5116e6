#pragma once

// Month-to-date spending, hidden until asked for and only for this viewing.

#include "model/briefing.h"
#include "panel_context.h"

#include <QWidget>

namespace pinnet {

class SpendingSection : public QWidget
{
    Q_OBJECT
public:
    SpendingSection(PanelContext &context, QWidget *parent = nullptr);

    // Shows the spending block, updating the rows in place.
    void setSpending(const Spending &spending);

private:
    PanelContext &m_context;
};

} // namespace pinnet
