#include "briefing.h"

#include "formatters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace pinnet {

namespace {

// Plain decimal with the fewest digits that read back to the same double and at least one
// fraction digit: 0.0, 1714555800.25, 100000000000000000000000.0, 0.00000015. Reminder
// identifiers stored by earlier runs are compared with these texts, so the form must never
// depend on locale, build or library version: to_chars gives the shortest round-trip digits
// (in scientific form, so the digits never depend on its choice of notation) and the
// decimal point is placed here.
QString plainDecimal(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (!std::isfinite(value))
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));

    // "-d.ddde+XX": sign, digits without the point, decimal exponent.
    std::size_t i = 0;
    std::string out;
    if (text[i] == '-') {
        out.push_back('-');
        ++i;
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (; i < e; ++i) {
        if (text[i] != '.') digits.push_back(text[i]);
    }
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);

    // Digits before the decimal point.
    const long point = static_cast<long>(exponent) + 1;
    const long count = static_cast<long>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

QString BriefEvent::id() const
{
    return title + QLatin1Char('|') + plainDecimal(start.value_or(0.0));
}

QList<Habit> Habits::byRemaining() const
{
    QList<Habit> out;
    out.reserve(items.size());
    for (const Habit &h : items) {
        if (!h.done) out.append(h);
    }
    for (const Habit &h : items) {
        if (h.done) out.append(h);
    }
    return out;
}

std::optional<QString> Spending::paceLabel() const
{
    if (!deltaFraction) return std::nullopt;
    const double d = *deltaFraction;
    const double a = std::abs(d);
    if (a < 0.01) return QStringLiteral("same as last month");
    return Formatters::percent(a) +
           (d > 0 ? QStringLiteral(" ahead of") : QStringLiteral(" under")) +
           QStringLiteral(" last month");
}

QList<BriefEvent> Briefing::meetingCandidates(Instant now, double backgroundThreshold) const
{
    QList<BriefEvent> out;
    for (const BriefEvent &e : eventsToday) {
        if (!e.start || e.allDay) continue;
        // Long blocks (working hours, focus time) are background, not meetings. A negative
        // duration is below any threshold and passes.
        if (e.end && !(*e.end - *e.start < backgroundThreshold)) continue;
        if (!(e.end.value_or(*e.start) > now)) continue;
        out.append(e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BriefEvent &a, const BriefEvent &b) { return *a.start < *b.start; });
    return out;
}

const BriefEvent *firstUpcoming(const QList<BriefEvent> &candidates, Instant now)
{
    for (const BriefEvent &e : candidates) {
        if (e.start && *e.start > now) return &e;
    }
    return nullptr;
}

const BriefEvent *inProgressEndingFirst(const QList<BriefEvent> &candidates, Instant now)
{
    const BriefEvent *best = nullptr;
    for (const BriefEvent &e : candidates) {
        if (!e.start || !(*e.start <= now)) continue;
        const double end = e.end.value_or(HUGE_VAL);
        if (!best || end < best->end.value_or(HUGE_VAL)) best = &e;
    }
    return best;
}

std::optional<BriefEvent> Briefing::nextMeeting(Instant now, double backgroundThreshold) const
{
    const QList<BriefEvent> candidates = meetingCandidates(now, backgroundThreshold);
    const BriefEvent *pick = firstUpcoming(candidates, now);
    if (!pick) pick = inProgressEndingFirst(candidates, now);
    if (pick) return *pick;
    return std::nullopt;
}

} // namespace pinnet
