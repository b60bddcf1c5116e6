/*
 * Decides what the panel's frame and events list show, as plain values computed from the briefing,
 * the load state and the time passed in. The result of upcomingEvents() is the input of both
 * eventsSummary() and eventsBody(), so they need the same briefing for the heading and the rows to
 * agree. When that list is empty, both look back at the briefing's full list to tell a day that is
 * over from one that had no events.
 */
#include "panel_texts.h"

#include "model/formatters.h"
#include "model/links.h"

#include <QHash>

namespace pinnet {

std::optional<QString> headerAge(std::optional<Instant> lastUpdated, Instant now)
{
    if (!lastUpdated) return std::nullopt;
    return Formatters::relative(*lastUpdated, now);
}

Placeholder placeholder(const LoadState &state, std::optional<bool> configured)
{
    Placeholder p;
    switch (state.kind()) {
    case LoadState::Kind::idle:
    case LoadState::Kind::loading:
        p.loading = true;
        break;
    case LoadState::Kind::failed:
        p.banner = state.message();
        // Only a definite no brings the hint; while `configured` is unset the banner stands alone.
        p.hint = configured.has_value() && !*configured;
        break;
    case LoadState::Kind::loaded:
        break;
    }
    return p;
}

QList<ContentItem> contentItems(const Briefing &briefing, const LoadState &state,
                                const std::optional<QString> &actionError)
{
    QList<ContentItem> items;
    if (state.isFailed()) items << ContentItem::failureBanner;
    if (actionError) items << ContentItem::actionErrorBanner;
    // Events and focus have no condition, so the list holds at least these two.
    items << ContentItem::events;
    // The lists decide, not the totals: a count without rows has nothing to show.
    if (!briefing.habits.items.isEmpty()) items << ContentItem::habits;
    if (!briefing.chores.top.isEmpty()) items << ContentItem::chores;
    if (briefing.spending) items << ContentItem::spending;
    items << ContentItem::focus;
    return items;
}

QString habitsSummary(const Habits &habits)
{
    return QString::number(habits.done) + QLatin1Char('/') + QString::number(habits.total) +
           QStringLiteral(" done");
}

QString choresSummary(const Chores &chores)
{
    return QString::number(chores.count) + QStringLiteral(" due");
}

QList<BriefEvent> upcomingEvents(const Briefing &briefing, Instant now)
{
    QList<BriefEvent> upcoming;
    for (const BriefEvent &event : briefing.eventsToday) {
        // An event whose end is exactly now is still listed.
        if (event.allDay || !event.end || !(*event.end < now)) upcoming << event;
    }
    return upcoming;
}

QString eventsSummary(const Briefing &briefing, const QList<BriefEvent> &upcoming)
{
    if (!upcoming.isEmpty()) return QString::number(upcoming.size()) + QStringLiteral(" left");
    return briefing.eventsToday.isEmpty() ? QStringLiteral("nothing scheduled")
                                          : QStringLiteral("done for today");
}

// Hashes the same two fields that RowKey's equality compares, since QHash needs equal keys to hash
// alike.
size_t qHash(const RowKey &key, size_t seed)
{
    return qHashMulti(seed, key.id, key.occurrence);
}

EventsBody eventsBody(const Briefing &briefing, const QList<BriefEvent> &upcoming, Instant now)
{
    EventsBody body;
    if (upcoming.isEmpty()) {
        body.emptyText =
            briefing.eventsToday.isEmpty() ? PanelText::nothingScheduled : PanelText::nothingLeft;
        return body;
    }
    // The next meeting is looked up in the whole briefing, not in the rows shown: when no shown
    // row has its id, none is marked.
    const std::optional<BriefEvent> next = briefing.nextMeeting(now, kBackgroundThreshold);
    const std::optional<QString> nextId = next ? std::optional(next->id()) : std::nullopt;

    const qsizetype shown = qMin<qsizetype>(upcoming.size(), EventsBody::kMaxRows);
    // Counts the rows built so far for each id. A new id starts at 0 and the postfix increment
    // hands out the old value, so ids A, B, A give the keys (A, 0), (B, 0), (A, 1).
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < shown; ++i) {
        const BriefEvent &event = upcoming.at(i);
        const QString id = event.id();
        // Matched by id, so every row sharing the next meeting's id is emphasised.
        body.rows << EventLine{RowKey{id, seen[id]++}, event, nextId && *nextId == id};
    }
    // With 13 upcoming events, 10 become rows and this is 3.
    const qsizetype hidden = upcoming.size() - shown;
    if (hidden > 0) body.moreText = QStringLiteral("+%1 more today").arg(hidden);
    return body;
}

QString timeLabel(const BriefEvent &event)
{
    // Tested first, so an all-day event that also has a start shows no clock time.
    if (event.allDay) return QStringLiteral("all-day");
    if (event.start) return Formatters::time(*event.start);
    return {};
}

std::optional<QUrl> joinLink(const BriefEvent &event)
{
    if (!event.meetingUrl) return std::nullopt;
    return webLink(*event.meetingUrl);
}

QString joinToolTip(const BriefEvent &event)
{
    return QStringLiteral("Join ") + event.title;
}

} // namespace pinnet
