#pragma once

// The chores section's body: one row per chore due, in the briefing's order. A click on a
// row marks its chore done through AppState.

#include "action_row.h"
#include "keyed_rows.h"
#include "model/briefing.h"
#include "panel_context.h"

#include <QWidget>

class QVBoxLayout;

namespace pinnet {

class ElidedLabel;
class SymbolView;
class ToneLabel;

class ChoreRow : public ActionRow
{
    Q_OBJECT
public:
    ChoreRow(AppState &state, const Chore &chore, QWidget *parent = nullptr);

    const Chore &chore() const { return m_chore; }
    void setChore(const Chore &chore);

    SymbolView *symbol() const { return m_symbol; }
    ElidedLabel *name() const { return m_name; }
    ToneLabel *overdue() const { return m_overdue; }

private:
    Chore m_chore;
    SymbolView *m_symbol;
    ElidedLabel *m_name;
    ToneLabel *m_overdue;
};

class ChoresBody : public QWidget
{
    Q_OBJECT
public:
    ChoresBody(PanelContext &context, QWidget *parent = nullptr);

    // Shows the briefing's chores, updating the rows in place.
    void setBriefing(const Briefing &briefing);

    QList<ChoreRow *> rows() const { return m_rows.rows(); }

private:
    PanelContext &m_context;
    QVBoxLayout *m_layout;
    KeyedRows<ChoreRow> m_rows;
};

} // namespace pinnet
