#pragma once

// Every text and condition of the panel's frame and its events list, decided from the state
// and the time alone, so they can be checked by tables; the widgets only lay them out.

#include "app/load_state.h"
#include "model/briefing.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace pinnet {

namespace PanelText {
inline const QString today = QStringLiteral("Today");
inline const QString loading = QStringLiteral("Loading\u2026");
inline const QString configureHint =
    QStringLiteral("Set your endpoint token in Settings (Ctrl+,).");
inline const QString refresh = QStringLiteral("Refresh");
inline const QString openDashboard = QStringLiteral("Open pinnet");
inline const QString settings = QStringLiteral("Settings");
inline const QString quit = QStringLiteral("Quit Pinnet");
inline const QString eventsTitle = QStringLiteral("Next up");
inline const QString habitsTitle = QStringLiteral("Habits");
inline const QString choresTitle = QStringLiteral("Chores due");
inline const QString nothingLeft = QStringLiteral("Nothing left today");
inline const QString nothingScheduled = QStringLiteral("Nothing scheduled");
} // namespace PanelText

// The header's age of the data; none without a last update.
std::optional<QString> headerAge(std::optional<Instant> lastUpdated, Instant now);

// What the body shows while no briefing is held. `configured` is none while the answer is
// still being looked up (the hint then waits rather than flickering).
struct Placeholder
{
    bool loading = false;          // the spinner and "Loading…"
    std::optional<QString> banner; // the failure banner
    bool hint = false;             // the configuration hint below the banner

    bool operator==(const Placeholder &) const = default;
};
Placeholder placeholder(const LoadState &state, std::optional<bool> configured);

// The items of the content, in the order they are shown; each only under its condition.
enum class ContentItem {
    failureBanner,
    actionErrorBanner,
    events,
    habits,
    chores,
    spending,
    focus
};
QList<ContentItem> contentItems(const Briefing &briefing, const LoadState &state,
                                const std::optional<QString> &actionError);

QString habitsSummary(const Habits &habits); // "2/5 done"
QString choresSummary(const Chores &chores); // "3 due"

// Today's events that have not ended at `now` (all-day and open-ended ones stay), in the
// briefing's order.
QList<BriefEvent> upcomingEvents(const Briefing &briefing, Instant now);
// "1 left", "4 left", "done for today", "nothing scheduled".
QString eventsSummary(const Briefing &briefing, const QList<BriefEvent> &upcoming);

// Identifies a row across refreshes: the event's id, and which of the rows sharing that id
// it is (two events of one title and start are two rows).
struct RowKey
{
    QString id;
    int occurrence = 0;

    bool operator==(const RowKey &) const = default;
};
size_t qHash(const RowKey &key, size_t seed = 0);

struct EventLine
{
    RowKey key;
    BriefEvent event;
    bool isNext = false;

    bool operator==(const EventLine &) const = default;
};

// The events body: at most ten rows, the next meeting's rows emphasised, the hidden rest
// counted; or a single line when nothing is left.
struct EventsBody
{
    static constexpr int kMaxRows = 10;

    QList<EventLine> rows;
    std::optional<QString> emptyText; // "Nothing left today" / "Nothing scheduled"
    std::optional<QString> moreText;  // "+3 more today"

    bool operator==(const EventsBody &) const = default;
};
EventsBody eventsBody(const Briefing &briefing, const QList<BriefEvent> &upcoming, Instant now);

// The time column: "all-day", the start's clock time, or nothing.
QString timeLabel(const BriefEvent &event);
// The meeting link a join button opens: only a web address; none for anything else.
std::optional<QUrl> joinLink(const BriefEvent &event);
QString joinToolTip(const BriefEvent &event); // "Join Design review"

} // namespace pinnet
