#pragma once

// The row at the bottom of the panel's content: habits done and the focus share, each a
// small symbol and text, 16 px apart; empty when the briefing has neither.

#include "model/briefing.h"
#include "panel_context.h"

#include <QWidget>

namespace pinnet {

class SymbolView;
class ToneLabel;

class FocusRow : public QWidget
{
    Q_OBJECT
public:
    FocusRow(PanelContext &context, QWidget *parent = nullptr);

    // Shows the briefing's counts, updating the rows in place.
    void setBriefing(const Briefing &briefing);

    // The two labels, each hidden when it has nothing to say.
    QWidget *habitsItem() const { return m_habitsItem; }
    SymbolView *habitsSymbol() const { return m_habitsSymbol; }
    ToneLabel *habitsLabel() const { return m_habitsLabel; }
    QWidget *focusItem() const { return m_focusItem; }
    ToneLabel *focusLabel() const { return m_focusLabel; }

private:
    PanelContext &m_context;
    QWidget *m_habitsItem;
    SymbolView *m_habitsSymbol;
    ToneLabel *m_habitsLabel;
    QWidget *m_focusItem;
    SymbolView *m_focusSymbol;
    ToneLabel *m_focusLabel;
};

} // namespace pinnet
