/*
 * Shows calendar events as rows with a time, a title, an optional location and a join button where
 * there is a link. EventsList::setBody matches rows to events by key, reuses those it has, deletes
 * the rest and moves widgets only when the order changed. EventRow::setEvent then fills each row
 * and creates or deletes its join button.
 */
#include "event_row.h"

#include "elided_label.h"
#include "icon_button.h"
#include "tone_label.h"
#include "ui/menubar/tabular_figures.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pinnet {

EventRow::EventRow(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_time(new ToneLabel(Tone::secondary, this)),
      m_title(new ElidedLabel(Tone::primary, this)),
      m_location(new ElidedLabel(Tone::secondary, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_time->setFont(withTabularFigures(PanelStyle::small(font())));
    m_time->setFixedWidth(kTimeWidth);
    m_time->setTextFormat(Qt::PlainText);
    // Time and title share their first baseline.
    const int drop = QFontMetrics(font()).ascent() - QFontMetrics(m_time->font()).ascent();
    // With ascents of 13 for the title and 11 for the time, the time moves down 2 px. qMax keeps
    // the margin from going negative if the small font has the larger ascent.
    m_time->setContentsMargins(0, qMax(0, drop), 0, 0);
    row->addWidget(m_time, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(m_title);
    m_location->setFont(PanelStyle::verySmall(font()));
    m_location->hide();
    column->addWidget(m_location);
    row->addLayout(column, 1);
}

void EventRow::setEvent(const BriefEvent &event, bool isNext)
{
    // m_set marks the first call, which must fill the labels even if the event equals the default
    // one in m_event.
    if (m_set && event == m_event && isNext == m_isNext) return;
    m_set = true;
    m_event = event;
    m_isNext = isNext;

    m_time->setText(pinnet::timeLabel(event));
    m_time->setTone(isNext ? Tone::primary : Tone::secondary);

    // Starts from the row's own font each time, so the bold weight goes away once the event is no
    // longer the next one.
    QFont titleFont = font();
    if (isNext) titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setFullText(event.title);

    const QString location = event.location.value_or(QString());
    m_location->setFullText(location);
    // Hiding the empty label gives its height and the column spacing back, leaving a one-line row.
    m_location->setVisible(!location.isEmpty());

    // Kept as a member because the click handler reads it when clicked: a changed link takes
    // effect without a new connection.
    m_link = joinLink(event);
    if (!m_link) {
        // Gone, not hidden: a screen reader lists hidden buttons too.
        delete m_join;
        // hasJoinButton() and the creation below both test this pointer, so it must not keep
        // pointing at the deleted button.
        m_join = nullptr;
        return;
    }
    if (!m_join) {
        m_join = new IconButton(QStringLiteral("video.fill"), QString(), Tone::secondary, this, 14);
        static_cast<QHBoxLayout *>(layout())->addWidget(m_join, 0, Qt::AlignTop);
        m_join->show();
        connect(m_join, &QAbstractButton::clicked, this, [this] {
            // Only a link webLink() accepted ever gets here.
            if (m_link && m_context.openUrl) m_context.openUrl(*m_link);
        });
        Q_EMIT joinButtonChanged();
    }
    m_join->setToolTipAndName(joinToolTip(event));
    m_join->setTone(isNext ? Tone::accent : Tone::secondary);
}

bool EventRow::hasJoinButton() const
{
    return m_join != nullptr;
}

EventsList::EventsList(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_layout(new QVBoxLayout(this)),
      m_empty(new ToneLabel(Tone::secondary, this)), m_more(new ToneLabel(Tone::secondary, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_empty);
    m_more->setFont(PanelStyle::small(font()));
    m_layout->addWidget(m_more);
    m_empty->hide();
    m_more->hide();
}

void EventsList::orderTabs()
{
    // Tab goes down the join buttons in the order shown.
    QWidget *previous = nullptr;
    for (const RowKey &key : std::as_const(m_order)) {
        EventRow *row = m_rows.value(key);
        QWidget *join = row ? row->joinButton() : nullptr;
        // Rows without a button are skipped: if only the first and third have one, Tab goes
        // straight from the first to the third.
        if (!join) continue;
        if (previous) setTabOrder(previous, join);
        previous = join;
    }
}

QList<EventRow *> EventsList::rows() const
{
    QList<EventRow *> rows;
    for (const RowKey &key : m_order)
        rows << m_rows.value(key);
    return rows;
}

void EventsList::setBody(const EventsBody &body)
{
    QHash<RowKey, EventRow *> kept;
    QList<RowKey> order;
    for (const EventLine &line : body.rows) {
        // take() removes the row from m_rows, so what remains there after the loop is exactly the
        // rows to delete.
        EventRow *row = m_rows.take(line.key);
        if (!row) {
            row = new EventRow(m_context, this);
            connect(row, &EventRow::joinButtonChanged, this, &EventsList::orderTabs);
        }
        row->setEvent(line.event, line.isNext);
        kept.insert(line.key, row);
        order << line.key;
    }
    // What is left was not in this briefing.
    for (EventRow *gone : std::as_const(m_rows))
        delete gone;
    m_rows = std::move(kept);

    // A new or vanished key changes the order too, so added rows always reach the layout through
    // this branch.
    if (order != m_order) {
        // Moved, not rebuilt: the widgets (and their focus and hover) stay.
        for (qsizetype i = 0; i < order.size(); ++i) {
            EventRow *row = m_rows.value(order.at(i));
            // Rows fill the layout's first places, ahead of the two labels, so the list index is
            // also the layout index. Going from A B C to C A B moves only C, as A and B are then
            // in place. A new row has index -1 and is always inserted.
            if (m_layout->indexOf(row) != i) {
                m_layout->removeWidget(row);
                m_layout->insertWidget(int(i), row);
            }
            row->show();
        }
        // Tab goes down the join buttons in the order shown.
        m_order = std::move(order);
        orderTabs();
    }

    m_empty->setText(body.emptyText.value_or(QString()));
    // The presence of a text decides whether the label shows, not the number of rows.
    m_empty->setVisible(body.emptyText.has_value());
    m_more->setText(body.moreText.value_or(QString()));
    m_more->setVisible(body.moreText.has_value());
}

} // namespace pinnet
