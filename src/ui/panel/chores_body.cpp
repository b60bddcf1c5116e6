/*
 * Builds the list of due chores and keeps its rows current. ChoresBody::setBriefing gives
 * KeyedRows the layout, the chores and the callbacks that identify, build and refresh a row; a
 * refresh goes through ChoreRow::setChore, which the constructor uses for its first fill too.
 */
#include "chores_body.h"

#include "app/app_state.h"
#include "elided_label.h"
#include "rows_texts.h"
#include "symbol_view.h"
#include "tone_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pinnet {

ChoreRow::ChoreRow(AppState &state, const Chore &chore, QWidget *parent)
    : ActionRow(
          state, choreKey(chore.id),
          [&state, id = chore.id] {
              // The id is held by value but the state by reference, so AppState must outlive the
              // row. setChore leaves this action alone, so a row must only be given chores with
              // the id it was built with.
              return state.perform(PinnetAction::choreDone(id), choreKey(id));
          },
          parent),
      m_chore(chore), m_symbol(new SymbolView(QStringLiteral("circle"), Tone::secondary, 14, this)),
      m_name(new ElidedLabel(Tone::primary, this)), m_overdue(new ToneLabel(Tone::secondary, this))
{
    m_overdue->setFont(PanelStyle::small(font()));
    content()->addWidget(m_symbol);
    content()->addWidget(m_name, 0);
    // The spacer takes the spare width, which keeps the overdue text at the right edge.
    content()->addStretch(1);
    content()->addWidget(m_overdue);
    setChore(chore);
}

void ChoreRow::setChore(const Chore &chore)
{
    m_chore = chore;
    const ChoreLine line = choreLine(chore);
    m_name->setFullText(chore.name);
    m_overdue->setText(line.overdueText);
    m_overdue->setTone(line.overdueTone);
    setText(chore.name);
    setToolTip(line.toolTip);
    setAccessibleName(line.accessibleName);
    setAccessibleDescription(line.toolTip);
}

ChoresBody::ChoresBody(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ChoresBody::setBriefing(const Briefing &briefing)
{
    m_rows.sync(
        *m_layout, briefing.chores.top, [](const Chore &c) { return c.id; },
        [this](const Chore &c) { return new ChoreRow(m_context.state, c, this); },
        [](ChoreRow *row, const Chore &c) { row->setChore(c); });
}

} // namespace pinnet
