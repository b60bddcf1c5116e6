/*
 * Shows habits as clickable rows and keeps them in step with the briefing. The body passes each
 * habit to the keyed rows, which reuse the row with the same id or make a new one, then fill it
 * through `setHabit`. A click goes the other way, asking the app state to toggle the habit.
 */
#include "habits_body.h"

#include "app/app_state.h"
#include "elided_label.h"
#include "rows_texts.h"
#include "symbol_view.h"
#include "tone_label.h"
#include "ui/menubar/tabular_figures.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pinnet {

HabitRow::HabitRow(AppState &state, const Habit &habit, QWidget *parent)
    : ActionRow(
          state, habitKey(habit.id),
          [&state, id = habit.id] {
              return state.perform(PinnetAction::habitToggle(id), habitKey(id));
          },
          parent),
      m_habit(habit), m_symbol(new SymbolView(QStringLiteral("circle"), Tone::secondary, 14, this)),
      m_name(new ElidedLabel(Tone::primary, this)), m_count(new ToneLabel(Tone::secondary, this)),
      m_streak(new ToneLabel(Tone::secondary, this))
{
    m_count->setFont(withTabularFigures(PanelStyle::small(font())));
    m_streak->setFont(PanelStyle::small(font()));
    content()->addWidget(m_symbol);
    content()->addWidget(m_name, 0);
    // Takes the spare width, which pushes the count and the streak to the right edge.
    content()->addStretch(1);
    content()->addWidget(m_count);
    content()->addWidget(m_streak);
    setHabit(habit);
}

void HabitRow::setHabit(const Habit &habit)
{
    m_habit = habit;
    const HabitLine line = habitLine(habit);
    m_symbol->setSymbol(line.symbol);
    m_symbol->setTone(line.symbolTone);
    m_name->setFullText(habit.name);
    m_name->setTone(line.nameTone);
    // Starts from the row's own font each time, so the strike-out also goes away when a habit is
    // no longer done.
    QFont nameFont = font();
    nameFont.setStrikeOut(line.struckThrough);
    m_name->setFont(nameFont);
    m_count->setText(line.countText);
    m_count->setVisible(!line.countText.isEmpty());
    m_streak->setText(line.streakText);
    m_streak->setVisible(!line.streakText.isEmpty());
    setText(habit.name);
    setToolTip(line.toolTip);
    setAccessibleName(line.accessibleName);
    setAccessibleDescription(line.toolTip);
}

HabitsBody::HabitsBody(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void HabitsBody::setBriefing(const Briefing &briefing)
{
    // A new row is filled twice, by its constructor and by the update callback; `setHabit` only
    // overwrites, so the second pass changes nothing.
    m_rows.sync(
        *m_layout, briefing.habits.byRemaining(), [](const Habit &h) { return h.id; },
        [this](const Habit &h) { return new HabitRow(m_context.state, h, this); },
        [](HabitRow *row, const Habit &h) { row->setHabit(h); });
}

} // namespace pinnet
