#pragma once

// The habits section's body: one row per habit, not-done ones first. A click on a row
// toggles (or logs one of) its habit through AppState.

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

class HabitRow : public ActionRow
{
    Q_OBJECT
public:
    HabitRow(AppState &state, const Habit &habit, QWidget *parent = nullptr);

    const Habit &habit() const { return m_habit; }
    void setHabit(const Habit &habit);

    SymbolView *symbol() const { return m_symbol; }
    ElidedLabel *name() const { return m_name; }
    ToneLabel *countLabel() const { return m_count; }   // hidden unless counted
    ToneLabel *streakLabel() const { return m_streak; } // hidden without a streak

private:
    Habit m_habit;
    SymbolView *m_symbol;
    ElidedLabel *m_name;
    ToneLabel *m_count;
    ToneLabel *m_streak;
};

class HabitsBody : public QWidget
{
    Q_OBJECT
public:
    HabitsBody(PanelContext &context, QWidget *parent = nullptr);

    // Shows the briefing's habits, updating the rows in place.
    void setBriefing(const Briefing &briefing);

    QList<HabitRow *> rows() const { return m_rows.rows(); }

private:
    PanelContext &m_context;
    QVBoxLayout *m_layout;
    KeyedRows<HabitRow> m_rows;
};

} // namespace pinnet
