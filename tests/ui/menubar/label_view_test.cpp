// The label as status bars and the tool tip read it: the tool tip's lines, the mode names,
// and that no spending figure ever reaches either.

#include "model/formatters.h"
#include "support/briefings.h"
#include "ui/menubar/label_view.h"

#include <QTest>

using namespace pinnet;
using namespace pinnet::test;

// Feeds fixed inputs through MenuBarLabel::mode and then labelView, and compares the text, mode
// name and tool tip that come out. The clock stands at kTen throughout, so meeting times and
// refresh ages are offsets from it. One test is driven by a table of rows, while the spending test
// builds its own briefing and crosses ambient settings with load states. The metatype declarations
// let the optional and LoadState values travel through QVariant, which QtTest's data table needs.
Q_DECLARE_METATYPE(std::optional<pinnet::Briefing>)
Q_DECLARE_METATYPE(pinnet::LoadState)
Q_DECLARE_METATYPE(std::optional<pinnet::Instant>)

class LabelViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs this with view() by the _data suffix and runs view() once per row, so the two
    // must be renamed together.
    void view_data();
    void view();
    void spendingNeverShows();
};

void LabelViewTest::view_data()
{
    // The column order is the order of the values streamed into each row, and names and types must
    // match the QFETCH lines in view().
    QTest::addColumn<std::optional<Briefing>>("lastGood");
    QTest::addColumn<LoadState>("state");
    QTest::addColumn<std::optional<Instant>>("lastUpdated");
    QTest::addColumn<QString>("ambient");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("toolTip");

    const std::optional<Briefing> none;
    const std::optional<Instant> never;
    // Close enough to kTen to read as "Updated just now" in the last row.
    const std::optional<Instant> fresh = kTen - 10;
    const auto loaded = [](const Briefing &b) { return LoadState::loaded(b); };
    const QString rejected = QStringLiteral("Token rejected (401)");
    // Built with the production formatter, so the expected text follows whatever way times are
    // written.
    const QString at = [](Instant t) {
        return QStringLiteral(" at ") + Formatters::time(t);
    }(kTen + 2 * kHour);

    QTest::newRow("loading") << none << LoadState::loading() << never << "habits"
                             << ""
                             << "loading"
                             << "Loading\u2026";
    // Idle with no briefing reads the same as loading, so the label is never unexplained before
    // the first poll.
    QTest::newRow("idle before the first poll") << none << LoadState::idle() << never << "habits"
                                                << ""
                                                << "loading"
                                                << "Loading\u2026";
    // With no briefing to fall back on, the message is the whole tool tip, without the "Refresh
    // failed:" prefix used further down.
    QTest::newRow("failed before any briefing")
        << none << LoadState::failed(rejected) << never << "habits"
        << ""
        << "error" << rejected;

    // Starts 12 minutes after kTen, which gives the "12m" in the label.
    const Briefing review =
        briefing({meeting("Design review", kTen + 12 * kMinute, kTen + 42 * kMinute)});
    QTest::newRow("countdown") << std::optional(review) << loaded(review) << fresh << "habits"
                               << "Design review \u00B7 12m"
                               << "countdown"
                               << "Design review \u00B7 12m";

    // Began 10 minutes before kTen, so no countdown is shown. The 23-character title is cut to
    // "Weekly planning" and an ellipsis, in the tool tip as well.
    const Briefing inProgress =
        briefing({meeting("Weekly planning meeting", kTen - 10 * kMinute, kTen + 50 * kMinute)});
    QTest::newRow("in progress") << std::optional(inProgress) << loaded(inProgress) << fresh
                                 << "habits"
                                 << "Weekly planning\u2026"
                                 << "now"
                                 << "Weekly planning\u2026";

    // Ambient: the summary named, and the next meeting, which is further than the countdown.
    const Briefing later =
        briefing({meeting("  Quarterly planning  ", kTen + 2 * kHour, kTen + 3 * kHour),
                  meeting("Retro", kTen + 4 * kHour, kTen + 5 * kHour)});
    // The title's outer spaces are trimmed, and only the nearer of the two meetings is named.
    QTest::newRow("habits and the next meeting")
        << std::optional(later) << loaded(later) << fresh << "habits"
        << "3/5"
        << "ambient" << QStringLiteral("Habits: 3/5\nNext: Quarterly planning") + at;
    QTest::newRow("focus") << std::optional(later) << loaded(later) << fresh << "focus"
                           << "42%"
                           << "ambient"
                           << QStringLiteral("Focus: 42%\nNext: Quarterly planning") + at;
    const Briefing free = briefing();
    QTest::newRow("chores, no meeting left")
        << std::optional(free) << loaded(free) << fresh << "chores"
        << "4"
        << "ambient"
        << "Chores due: 4\nNo more meetings today";
    QTest::newRow("nothing chosen: the next meeting alone")
        << std::optional(later) << loaded(later) << fresh << "none"
        << ""
        << "idle" << QStringLiteral("Next: Quarterly planning") + at;
    // A total of zero leaves no "3/5" to show, so the mode drops from ambient to idle although
    // habits is chosen.
    Briefing noHabits = briefing();
    noHabits.habits.total = 0;
    QTest::newRow("idle for want of habits")
        << std::optional(noHabits) << loaded(noHabits) << fresh << "habits"
        << ""
        << "idle"
        << "No more meetings today";

    // A later refresh failed: the label keeps working, the tool tip says why and how old.
    QTest::newRow("failed refresh under a countdown")
        << std::optional(review) << LoadState::failed(rejected)
        << std::optional<Instant>(kTen - 12 * kMinute) << "habits"
        << "Design review \u00B7 12m"
        << "countdown"
        << "Design review \u00B7 12m\nRefresh failed: Token rejected (401)\nUpdated 12m ago";
    // The order of lines is fixed: summary, meetings, failure, then age. A briefing three hours
    // old still feeds the label.
    QTest::newRow("failed refresh under ambient")
        << std::optional(free) << LoadState::failed(QStringLiteral("Server error (503)"))
        << std::optional<Instant>(kTen - 3 * kHour) << "habits"
        << "3/5"
        << "ambient"
        << "Habits: 3/5\nNo more meetings today\nRefresh failed: Server error (503)\n"
           "Updated 3h ago";
    QTest::newRow("failed refresh just after a good one")
        << std::optional(free) << LoadState::failed(rejected) << fresh << "none"
        << ""
        << "idle"
        << "No more meetings today\nRefresh failed: Token rejected (401)\nUpdated just now";
}

void LabelViewTest::view()
{
    QFETCH(std::optional<Briefing>, lastGood);
    QFETCH(LoadState, state);
    QFETCH(std::optional<Instant>, lastUpdated);
    QFETCH(QString, ambient);
    QFETCH(QString, text);
    QFETCH(QString, mode);
    QFETCH(QString, toolTip);

    // The mode is decided first and then rendered. Both steps get the same briefing, state and
    // clock, or the text could disagree with the mode.
    const MenuBarLabel::Mode m = MenuBarLabel::mode(lastGood, state, kTen, ambient);
    const LabelView v = labelView(m, lastGood, state, lastUpdated, kTen);
    QCOMPARE(v.text, text);
    QCOMPARE(v.mode, mode);
    QCOMPARE(v.toolTip, toolTip);
    // The icon has no column; it only has to be passed on unchanged from the mode.
    QCOMPARE(v.iconName, m.iconName());
}

// The label never holds spending; its tool tip must not either, in any mode.
void LabelViewTest::spendingNeverShows()
{
    // Two hours away is too far for a countdown, so the ambient setting decides what is shown.
    Briefing b = briefing({meeting("Sync", kTen + 2 * kHour, kTen + 3 * kHour)});
    Spending s;
    s.mtd = 4321.0;
    s.sameDayLastMonth = 3765.0;
    // 0.148 would be displayed as 15%, hence that figure in the search below.
    s.deltaFraction = 0.148;
    s.asOf = QStringLiteral("today, 07:00");
    b.spending = s;
    for (const char *ambient : {"habits", "focus", "chores", "none"}) {
        // The failed state is included because it adds lines to the tool tip.
        for (const LoadState &state : {LoadState::loaded(b), LoadState::failed("Server error")}) {
            const LabelView v =
                labelView(MenuBarLabel::mode(b, state, kTen, QString::fromLatin1(ambient)), b,
                          state, kTen - 60, kTen);
            for (const QString &shown : {v.text, v.toolTip}) {
                // Amounts are searched with and without a thousands separator, so either way of
                // formatting them would be caught.
                for (const char *figure : {"4321", "4,321", "3765", "3,765", "15%", "07:00"})
                    QVERIFY2(!shown.contains(QString::fromLatin1(figure)), qPrintable(shown));
            }
        }
    }
}

// The label logic needs no widgets, so this runs without a display.
QTEST_GUILESS_MAIN(LabelViewTest)
#include "label_view_test.moc"
