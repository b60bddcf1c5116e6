/*
 * Builds a row of two symbol-and-text pairs, one for habits and one for focus, and fills them from
 * a briefing. The constructor lays both out once and hides them; each later briefing sets their
 * texts and shows only the pairs that have one, so no widget is made after construction.
 */
#include "focus_row.h"

#include "rows_texts.h"
#include "symbol_view.h"
#include "tone_label.h"

#include <QHBoxLayout>

namespace pinnet {

namespace {

// A symbol and a small text side by side, in one tone.
QWidget *item(const QString &symbol, SymbolView *&symbolView, ToneLabel *&label, QWidget *parent)
{
    // Hands the symbol and label back through the reference parameters, so both pointers are set
    // only once this returns; `w` owns the two widgets and `parent` owns `w`.
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    symbolView = new SymbolView(symbol, Tone::secondary, 12, w);
    label = new ToneLabel(Tone::secondary, w);
    label->setFont(PanelStyle::small(label->font()));
    row->addWidget(symbolView);
    row->addWidget(label);
    return w;
}

} // namespace

FocusRow::FocusRow(PanelContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(16);
    m_habitsItem = item(QStringLiteral("flame"), m_habitsSymbol, m_habitsLabel, this);
    m_focusItem = item(QStringLiteral("brain.head.profile"), m_focusSymbol, m_focusLabel, this);
    row->addWidget(m_habitsItem);
    row->addWidget(m_focusItem);
    row->addStretch(1);
    m_habitsItem->hide();
    m_focusItem->hide();
}

void FocusRow::setBriefing(const Briefing &briefing)
{
    const FocusLine line = focusLine(briefing);
    // A missing text also clears the label, so a hidden pair keeps nothing from an earlier
    // briefing.
    m_habitsLabel->setText(line.habitsText.value_or(QString()));
    m_habitsLabel->setTone(line.habitsTone);
    m_habitsSymbol->setTone(line.habitsTone);
    // Names the count for a screen reader, which can't tell it from the flame symbol: "2/3"
    // becomes "Habits 2/3".
    m_habitsLabel->setAccessibleName(line.habitsText ? QStringLiteral("Habits ") + *line.habitsText
                                                     : QString());
    m_habitsItem->setVisible(line.habitsText.has_value());
    m_focusLabel->setText(line.focusText.value_or(QString()));
    m_focusItem->setVisible(line.focusText.has_value());
}

} // namespace pinnet
