/*
 * Turns the label's mode, the last good briefing and the load state into the text, tool tip, mode
 * name and icon name that are shown. labelView gathers the four, and labelToolTip does the real
 * work of choosing lines. Nothing is stored, and the current time is passed in, so the caller
 * decides when a view is recomputed.
 */
#include "label_view.h"

#include "model/formatters.h"

#include <QStringList>

namespace pinnet {

namespace {

using Kind = MenuBarLabel::Mode::Kind;

QString ambientLine(const MenuBarLabel::Mode &mode)
{
    const QString text = mode.text().value_or(QString());
    switch (mode.kind()) {
    case Kind::habits:
        return QStringLiteral("Habits: ") + text;
    case Kind::focus:
        return QStringLiteral("Focus: ") + text;
    case Kind::chores:
        return QStringLiteral("Chores due: ") + text;
    default:
        return {};
    }
}

// Only asked while no meeting counts down or is in progress, so the next meeting is one
// that starts more than the countdown window from now.
QString nextMeetingLine(const Briefing &briefing, Instant now)
{
    const std::optional<BriefEvent> next = briefing.nextMeeting(now, kBackgroundThreshold);
    // A meeting without a start time counts as none, since the line below needs the time.
    if (!next || !next->start) return QStringLiteral("No more meetings today");
    return QStringLiteral("Next: ") + next->title.trimmed() + QStringLiteral(" at ") +
           Formatters::time(*next->start);
}

} // namespace

QString labelModeName(const MenuBarLabel::Mode &mode)
{
    // There is no default case, so a compiler can warn when a new kind is not handled. The names
    // are also published as the D-Bus Mode property, so renaming one changes what readers see.
    switch (mode.kind()) {
    case Kind::now:
        return QStringLiteral("now");
    case Kind::countdown:
        return QStringLiteral("countdown");
    case Kind::habits:
    case Kind::focus:
    case Kind::chores:
        return QStringLiteral("ambient");
    case Kind::error:
        return QStringLiteral("error");
    case Kind::loading:
        return QStringLiteral("loading");
    case Kind::idle:
        return QStringLiteral("idle");
    }
    return QStringLiteral("idle");
}

QString labelToolTip(const MenuBarLabel::Mode &mode, const std::optional<Briefing> &lastGood,
                     const LoadState &state, std::optional<Instant> lastUpdated, Instant now)
{
    if (!lastGood) {
        // Nothing to show yet: what is happening, or why nothing came.
        if (state.isFailed()) return state.message();
        return QStringLiteral("Loading\u2026");
    }

    // The mode's line comes first and any failure last. Habits with the text "2/3", no later
    // meeting and a failed refresh give "Habits: 2/3", "No more meetings today", "Refresh failed:
    // …" and, if the time is known, "Updated …".
    QStringList lines;
    switch (mode.kind()) {
    case Kind::countdown:
    case Kind::now:
        lines.append(mode.text().value_or(QString()));
        break;
    case Kind::habits:
    case Kind::focus:
    case Kind::chores:
        lines.append(ambientLine(mode));
        lines.append(nextMeetingLine(*lastGood, now));
        break;
    case Kind::idle:
    case Kind::error:
    case Kind::loading:
        lines.append(nextMeetingLine(*lastGood, now));
        break;
    }

    // The label keeps working from the last briefing; the tool tip says it is not fresh.
    if (state.isFailed()) {
        lines.append(QStringLiteral("Refresh failed: ") + state.message());
        if (lastUpdated)
            lines.append(QStringLiteral("Updated ") + Formatters::relative(*lastUpdated, now));
    }
    return lines.join(QLatin1Char('\n'));
}

LabelView labelView(const MenuBarLabel::Mode &mode, const std::optional<Briefing> &lastGood,
                    const LoadState &state, std::optional<Instant> lastUpdated, Instant now)
{
    // The fields are filled by position and are all strings, so a swapped pair would still
    // compile.
    return LabelView{mode.text().value_or(QString()),
                     labelToolTip(mode, lastGood, state, lastUpdated, now), labelModeName(mode),
                     mode.iconName()};
}

} // namespace pinnet
