#pragma once

// Briefings for the label and tray tests: a fixed "10:00" and meetings around it.

#include "model/briefing.h"

#include <optional>
#include <utility>

namespace pinnet::test {

// 10:00 on some day; only differences matter to the label.
inline constexpr Instant kTen = 1'700'000'000.0;
inline constexpr double kMinute = 60.0;
inline constexpr double kHour = 3600.0;

inline BriefEvent meeting(const QString &title, std::optional<Instant> start,
                          std::optional<Instant> end, bool allDay = false)
{
    BriefEvent e;
    e.title = title;
    e.start = start;
    e.end = end;
    e.allDay = allDay;
    return e;
}

// Habits 3 of 5, focus 42 %, 4 chores: every ambient choice has something to show.
inline Briefing briefing(QList<BriefEvent> events = {})
{
    Briefing b;
    b.eventsToday = std::move(events);
    b.habits.done = 3;
    b.habits.total = 5;
    b.focus.productiveShare = 0.42;
    b.chores.count = 4;
    return b;
}

} // namespace pinnet::test
