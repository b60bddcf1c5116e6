#pragma once

// Small briefing pieces for the panel's tests, on top of support/briefings.h.

#include "support/briefings.h"

namespace pinnet::test {

inline Habit habit(const QString &name)
{
    Habit h;
    h.id = QStringLiteral("h-") + name;
    h.name = name;
    h.target = 1;
    return h;
}

inline Chore chore(const QString &name)
{
    Chore c;
    c.id = QStringLiteral("c-") + name;
    c.name = name;
    return c;
}

// `count` meetings of half an hour, one an hour from kTen on.
inline QList<BriefEvent> hourly(int count)
{
    QList<BriefEvent> events;
    for (int i = 0; i < count; ++i)
        events << meeting(QStringLiteral("Slot %1").arg(i), kTen + (i + 1) * kHour,
                          kTen + (i + 1) * kHour + 30 * kMinute);
    return events;
}

inline BriefEvent withLink(BriefEvent event, std::optional<QString> link)
{
    event.meetingUrl = std::move(link);
    return event;
}

} // namespace pinnet::test
