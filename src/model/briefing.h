#pragma once

// The briefing document the user's server returns on every poll, as plain values.
// Instants are seconds since 1970-01-01 00:00:00 UTC in double precision.

#include <QList>
#include <QString>
#include <optional>

namespace pinnet {

using Instant = double;

// Events longer than this are background blocks (working hours, long focus), not meetings.
inline constexpr double kBackgroundThreshold = 21600.0;

struct BriefEvent
{
    QString title;
    std::optional<Instant> start;
    std::optional<Instant> end;
    bool allDay = false;
    std::optional<QString> location;
    std::optional<QString> feed;
    std::optional<QString> meetingUrl;

    // "title|start" with the start in shortest round-trip decimal, at least one fraction
    // digit ("Standup|0.0" without a start). Stable across runs: reminders are keyed by it.
    QString id() const;

    bool operator==(const BriefEvent &) const = default;
};

struct Chore
{
    QString id;
    QString name;
    QString room;
    std::optional<qint64> daysOverdue; // absent: never done

    bool operator==(const Chore &) const = default;
};

struct Chores
{
    qint64 count = 0;
    QList<Chore> top;

    bool operator==(const Chores &) const = default;
};

struct Habit
{
    QString id;
    QString name;
    bool done = false;
    qint64 count = 0;
    qint64 target = 0;
    qint64 streak = 0;

    bool operator==(const Habit &) const = default;
};

struct Habits
{
    qint64 done = 0;
    qint64 total = 0;
    QList<Habit> items;

    // Not-done habits first, then done ones, each group in document order.
    QList<Habit> byRemaining() const;

    bool operator==(const Habits &) const = default;
};

struct Focus
{
    std::optional<double> productiveShare;

    bool operator==(const Focus &) const = default;
};

struct Bucket
{
    QString bucket;
    QString label;
    QString icon;
    QString color;
    double amount = 0;

    bool operator==(const Bucket &) const = default;
};

struct Spending
{
    double mtd = 0;
    double sameDayLastMonth = 0;
    std::optional<double> deltaFraction;
    QList<Bucket> top;
    QString asOf;
    double generatedAt = 0;
    bool stale = false;

    // "12% ahead of last month", "30% under last month", "same as last month"; absent
    // without a delta.
    std::optional<QString> paceLabel() const;

    bool operator==(const Spending &) const = default;
};

struct Briefing
{
    QString date;
    double generatedAt = 0;
    std::optional<BriefEvent> nextEvent;
    QList<BriefEvent> eventsToday;
    Chores chores;
    Habits habits;
    Focus focus;
    std::optional<Spending> spending;

    // Timed, not all-day, shorter than the threshold, not finished at `now`; stable by start.
    QList<BriefEvent> meetingCandidates(Instant now, double backgroundThreshold) const;
    // The earliest upcoming candidate, else the in-progress one that ends first.
    std::optional<BriefEvent> nextMeeting(Instant now, double backgroundThreshold) const;

    bool operator==(const Briefing &) const = default;
};

// Picks among meeting candidates (in candidate order), shared by nextMeeting and the tray
// label, which prefer them in different orders. Pointers into `candidates`, or null.
// The first candidate that starts strictly after `now`.
const BriefEvent *firstUpcoming(const QList<BriefEvent> &candidates, Instant now);
// Of the candidates started at or before `now`, the one that ends first (no end: the far
// future); on equal ends the earlier one.
const BriefEvent *inProgressEndingFirst(const QList<BriefEvent> &candidates, Instant now);

} // namespace pinnet
