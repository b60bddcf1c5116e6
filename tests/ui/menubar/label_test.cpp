// The tray label's decision, its texts and icons, and the shortening of titles.

#include "support/briefings.h"
#include "ui/menubar/menu_bar_label.h"

#include <QTest>

using namespace pinnet;
using namespace pinnet::test;

// QTest stores the table cells as variants, so these types must be declared as metatypes, at
// global scope and ahead of the tests that use them.
Q_DECLARE_METATYPE(std::optional<pinnet::Briefing>)
Q_DECLARE_METATYPE(pinnet::LoadState)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Gives a missing text a visible form, so the tables can tell it from a text that is present but
// empty.
QString shown(const MenuBarLabel::Mode &mode)
{
    return mode.text().value_or(QStringLiteral("<none>"));
}

} // namespace

class LabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mode_data();
    void mode();
    void ambientFallbacks_data();
    void ambientFallbacks();
    void shortTitle_data();
    void shortTitle();
    void ambientCases();
};

// Each row gives the four inputs of MenuBarLabel::mode() and the icon and text expected. Times are
// offsets in seconds from kTen, ten o'clock. The rows without a meeting to show rely on the values
// that briefing() supplies: habits 3/5, focus 42% and 4 chores.
void LabelTest::mode_data()
{
    QTest::addColumn<std::optional<Briefing>>("lastGood");
    QTest::addColumn<LoadState>("state");
    QTest::addColumn<Instant>("now");
    QTest::addColumn<QString>("ambient");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");

    const auto loaded = [](const Briefing &b) { return LoadState::loaded(b); };
    // A cell must have exactly its column's type, so a bare nullopt would not do. The same holds
    // for briefings, which are wrapped in std::optional in the rows below.
    const std::optional<Briefing> none;

    QTest::newRow("nothing yet, idle") << none << LoadState::idle() << kTen << "habits"
                                       << "calendar"
                                       << "<none>";
    QTest::newRow("nothing yet, loading") << none << LoadState::loading() << kTen << "habits"
                                          << "calendar"
                                          << "<none>";
    QTest::newRow("nothing yet, failed")
        << none << LoadState::failed(QStringLiteral("Network error")) << kTen << "habits"
        << "calendar.badge.exclamationmark"
        << "<none>";

    const Briefing ambientOnly = briefing();
    // The last good briefing outranks the failed state; the error icon of the row above shows only
    // when there is no briefing to fall back on.
    QTest::newRow("failed after a briefing keeps it")
        << std::optional(ambientOnly) << LoadState::failed(QStringLiteral("Network error")) << kTen
        << "habits"
        << "checkmark.circle"
        << "3/5";

    const Briefing review =
        briefing({meeting("Design review", kTen + 12 * kMinute, kTen + 42 * kMinute)});
    QTest::newRow("meeting in 12 minutes")
        << std::optional(review) << loaded(review) << kTen << "habits"
        << "calendar.badge.clock"
        << "Design review \u00B7 12m";
    // Now is 10:11:30 and the start 10:12, so 30 seconds are left. They round up to 1m; rounding
    // down would show 0m.
    QTest::newRow("meeting in 30 seconds")
        << std::optional(review) << loaded(review) << kTen + 11 * kMinute + 30 << "habits"
        << "calendar.badge.clock"
        << "Design review \u00B7 1m";

    const Briefing at30 = briefing({meeting("Standup", kTen + 30 * kMinute, kTen + 45 * kMinute)});
    // The countdown window includes its far edge: 1800 seconds ahead still counts, and the next
    // row's 1801 does not.
    QTest::newRow("exactly 30 minutes ahead counts down")
        << std::optional(at30) << loaded(at30) << kTen << "habits"
        << "calendar.badge.clock"
        << "Standup \u00B7 30m";
    QTest::newRow("30 minutes and 1 second ahead is ambient")
        << std::optional(at30) << loaded(at30) << kTen - 1 << "habits"
        << "checkmark.circle"
        << "3/5";

    // Lunch runs from 9:40 to 10:40, while Standup starts 1801 seconds from now, one second
    // outside the countdown window.
    const Briefing soonAndNow =
        briefing({meeting("Lunch", kTen - 20 * kMinute, kTen + 40 * kMinute),
                  meeting("Standup", kTen + 30 * kMinute + 1, kTen + 45 * kMinute)});
    QTest::newRow("in progress beats a meeting more than 30 minutes away")
        << std::optional(soonAndNow) << loaded(soonAndNow) << kTen << "habits"
        << "record.circle"
        << "Lunch";

    // 10:00-11:00 and 10:45-11:15.
    const Briefing overlap =
        briefing({meeting("Architecture sync", kTen, kTen + kHour),
                  meeting("Weekly planning meeting", kTen + 45 * kMinute, kTen + 75 * kMinute)});
    // The second meeting is still 35 minutes off, so the running one holds the label.
    QTest::newRow("10:10 shows the first in progress")
        << std::optional(overlap) << loaded(overlap) << kTen + 10 * kMinute << "habits"
        << "record.circle"
        << "Architecture\u2026";
    // Now the second is exactly 30 minutes off, and a countdown takes precedence over the meeting
    // in progress.
    QTest::newRow("10:15 counts down to the second")
        << std::optional(overlap) << loaded(overlap) << kTen + 15 * kMinute << "habits"
        << "calendar.badge.clock"
        << "Weekly planning\u2026 \u00B7 30m";
    // Once the second has started there is nothing left to count down to, and the two compete by
    // their ends: 11:00 comes before 11:15.
    QTest::newRow("10:45 both in progress, the one ending first wins")
        << std::optional(overlap) << loaded(overlap) << kTen + 45 * kMinute << "habits"
        << "record.circle"
        << "Architecture\u2026";

    // Both end at 10:30, so the end cannot decide and the one listed first stays.
    const Briefing sameEnd =
        briefing({meeting("First", kTen - 30 * kMinute, kTen + 30 * kMinute),
                  meeting("Second", kTen - 10 * kMinute, kTen + 30 * kMinute)});
    QTest::newRow("equal ends keep candidate order")
        << std::optional(sameEnd) << loaded(sameEnd) << kTen << "habits"
        << "record.circle"
        << "First";

    // A meeting covers its start but not its end: 10:00 to 10:30 is running at 10:00 and over at
    // 10:30.
    const Briefing startsNow = briefing({meeting("Retro", kTen, kTen + 30 * kMinute)});
    QTest::newRow("a start equal to now is in progress")
        << std::optional(startsNow) << loaded(startsNow) << kTen << "habits"
        << "record.circle"
        << "Retro";
    QTest::newRow("an end equal to now is over")
        << std::optional(startsNow) << loaded(startsNow) << kTen + 30 * kMinute << "habits"
        << "checkmark.circle"
        << "3/5";

    // Each event fails for its own reason, though its times would otherwise put it on the label:
    // Holiday and Reminder carry the all-day flag, Someday has no start, and Working hours lasts
    // from 9:00 to 15:00, exactly 6 hours.
    const Briefing notMeetings =
        briefing({meeting("Holiday", kTen - kHour, kTen + 10 * kMinute, true),
                  meeting("Someday", std::nullopt, kTen + 10 * kMinute),
                  meeting("Working hours", kTen - kHour, kTen + 5 * kHour),
                  meeting("Reminder", kTen + 5 * kMinute, std::nullopt, true)});
    QTest::newRow("all-day, start-less and 6-hour events never show")
        << std::optional(notMeetings) << loaded(notMeetings) << kTen << "habits"
        << "checkmark.circle"
        << "3/5";

    // From 9:00 to 14:59, one minute under the limit that shut out Working hours.
    const Briefing longButShort =
        briefing({meeting("Offsite", kTen - kHour, kTen + 5 * kHour - kMinute)});
    QTest::newRow("5 h 59 min is still a meeting")
        << std::optional(longButShort) << loaded(longButShort) << kTen << "habits"
        << "record.circle"
        << "Offsite";

    // The title trims down to nothing, but the separator and the countdown remain, hence the
    // leading space in the expected text.
    const Briefing blank = briefing({meeting("   ", kTen + 5 * kMinute, kTen + 20 * kMinute)});
    QTest::newRow("a title of spaces only")
        << std::optional(blank) << loaded(blank) << kTen << "habits"
        << "calendar.badge.clock"
        << " \u00B7 5m";

    QTest::newRow("ambient focus")
        << std::optional(ambientOnly) << loaded(ambientOnly) << kTen << "focus"
        << "brain.head.profile"
        << "42%";
    QTest::newRow("ambient chores")
        << std::optional(ambientOnly) << loaded(ambientOnly) << kTen << "chores"
        << "checklist"
        << "4";
    // Choosing nothing gives the idle icon, unlike the unrecognised texts in the rows below, which
    // fall back to habits.
    QTest::newRow("ambient none") << std::optional(ambientOnly) << loaded(ambientOnly) << kTen
                                  << "none"
                                  << "calendar"
                                  << "<none>";
    // The setting is matched with its case, so this reaches habits through the fallback and not by
    // matching.
    QTest::newRow("wrong case reads as habits")
        << std::optional(ambientOnly) << loaded(ambientOnly) << kTen << "Habits"
        << "checkmark.circle"
        << "3/5";
    QTest::newRow("unknown text reads as habits")
        << std::optional(ambientOnly) << loaded(ambientOnly) << kTen << "weather"
        << "checkmark.circle"
        << "3/5";
    QTest::newRow("empty text reads as habits")
        << std::optional(ambientOnly) << loaded(ambientOnly) << kTen << ""
        << "checkmark.circle"
        << "3/5";
}

void LabelTest::mode()
{
    QFETCH(std::optional<Briefing>, lastGood);
    QFETCH(LoadState, state);
    QFETCH(Instant, now);
    QFETCH(QString, ambient);
    QFETCH(QString, icon);
    QFETCH(QString, text);

    // The current time is passed in, so no row depends on when the test runs.
    const MenuBarLabel::Mode m = MenuBarLabel::mode(lastGood, state, now, ambient);
    QCOMPARE(m.iconName(), icon);
    QCOMPARE(shown(m), text);
}

// Covers the edges of each ambient choice. Most rows give the other choices usable values, so
// slipping over to another one would show up as a wrong icon or text.
void LabelTest::ambientFallbacks_data()
{
    QTest::addColumn<QString>("ambient");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<std::optional<double>>("share");
    QTest::addColumn<qint64>("chores");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");

    QTest::newRow("habits all done") << "habits" << qint64(5) << qint64(5) << std::optional(0.1)
                                     << qint64(1) << "checkmark.circle.fill"
                                     << "5/5";
    QTest::newRow("habits none yet") << "habits" << qint64(0) << qint64(12) << std::optional(0.1)
                                     << qint64(1) << "checkmark.circle"
                                     << "0/12";
    // Zero of zero would also satisfy a test for all done, so an empty total has to be ruled out
    // before the filled icon is chosen.
    QTest::newRow("habits total 0 is idle")
        << "habits" << qint64(0) << qint64(0) << std::optional(0.1) << qint64(1) << "calendar"
        << "<none>";
    // 0.375 is exact in binary, so 37.5 is a true half and not a value just beside one.
    QTest::newRow("focus rounds halves away from zero")
        << "focus" << qint64(0) << qint64(0) << std::optional(0.375) << qint64(0)
        << "brain.head.profile"
        << "38%";
    // A measured share of zero is a value to show; only a missing share, as in the next row, is
    // idle.
    QTest::newRow("focus of 0 is shown") << "focus" << qint64(0) << qint64(0) << std::optional(0.0)
                                         << qint64(0) << "brain.head.profile"
                                         << "0%";
    // Habits at 3/5 and 2 chores are at hand, yet the label does not borrow them.
    QTest::newRow("focus without a share is idle")
        << "focus" << qint64(3) << qint64(5) << std::optional<double>() << qint64(2) << "calendar"
        << "<none>";
    QTest::newRow("chores 0 is idle")
        << "chores" << qint64(3) << qint64(5) << std::optional(0.5) << qint64(0) << "calendar"
        << "<none>";
    // No thousands separator, whatever the locale.
    QTest::newRow("chores in plain digits")
        << "chores" << qint64(3) << qint64(5) << std::optional(0.5) << qint64(1234) << "checklist"
        << "1234";
}

void LabelTest::ambientFallbacks()
{
    QFETCH(QString, ambient);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(std::optional<double>, share);
    QFETCH(qint64, chores);
    QFETCH(QString, icon);
    QFETCH(QString, text);

    // Sets only the four values the ambient choices read; no meeting is added that could take over
    // the label.
    Briefing b;
    b.habits.done = done;
    b.habits.total = total;
    b.focus.productiveShare = share;
    b.chores.count = chores;
    const MenuBarLabel::Mode m = MenuBarLabel::mode(b, LoadState::loaded(b), kTen, ambient);
    QCOMPARE(m.iconName(), icon);
    QCOMPARE(shown(m), text);
}

// The rows pin these steps: trim, keep up to 16 characters as they are, otherwise cut to 16. If
// the last space in the cut is in position 12 or later, cut again there, trim the end, and add an
// ellipsis. Positions count from 1.
void LabelTest::shortTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    // "Weekly" and its space take 7 places and "planning" the next 8, so the space in position 16
    // is dropped and no word is split.
    QTest::newRow("word cut at a space in position 16") << "Weekly planning meeting"
                                                        << "Weekly planning\u2026";
    // The only space in the first 16 is in position 10. Going back that far would lose too much,
    // so the word is split.
    QTest::newRow("last space 7 from the end keeps 16") << "Quarterly business review"
                                                        << "Quarterly busine\u2026";
    QTest::newRow("short stays") << "Standup"
                                 << "Standup";
    QTest::newRow("spaces around are trimmed") << "  Team sync  "
                                               << "Team sync";
    QTest::newRow("tabs around are trimmed") << "\tTeam sync\t"
                                             << "Team sync";
    QTest::newRow("16 characters stay") << "abcdefghijklmnop"
                                        << "abcdefghijklmnop";
    // The length is measured after trimming: 19 characters come in and 16 remain.
    QTest::newRow("16 after trimming stay") << "  abcdefghijklmnop "
                                            << "abcdefghijklmnop";
    QTest::newRow("17 characters are cut") << "abcdefghijklmnopq"
                                           << "abcdefghijklmnop\u2026";
    // The shortest title that a word break may leave is 11 characters; the next row, with its
    // space one place earlier, splits the word instead.
    QTest::newRow("space in position 12 drops the word") << "abcdefghijk lmnop"
                                                         << "abcdefghijk\u2026";
    QTest::newRow("space in position 11 is too far") << "abcdefghij klmnopq"
                                                     << "abcdefghij klmno\u2026";
    QTest::newRow("space in position 17 is past the cut") << "abcdefghijklmnop qr"
                                                          << "abcdefghijklmnop\u2026";
    // The last space is in position 13, so cutting there leaves the one in position 12 at the end,
    // and it must go before the ellipsis.
    QTest::newRow("spaces before the cut point are trimmed") << "abcdefghijk  lmnopqrs"
                                                             << "abcdefghijk\u2026";
    // Trimming strips tabs at the ends, but the search for a break looks for spaces alone, so the
    // cut stays at 16.
    QTest::newRow("a tab is not a word break") << "abcdefghijk\tlmnopq"
                                               << "abcdefghijk\tlmno\u2026";
    QTest::newRow("spaces only") << "     "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    // User-perceived characters, whatever their UTF-16 length.
    QTest::newRow("emoji count as one each")
        << QString("\U0001F389").repeated(17) << QString("\U0001F389").repeated(16) + "\u2026";
    // The emoji is 8 UTF-16 units but one character, so the title counts as 15 and fits; counted
    // in units it would be 22 and be cut.
    QTest::newRow("a family emoji is one character")
        << "\U0001F468\u200D\U0001F469\u200D\U0001F467 Family dinner"
        << "\U0001F468\u200D\U0001F469\u200D\U0001F467 Family dinner";
    // 34 UTF-16 units make 17 characters. The cut falls between whole letters, so each keeps its
    // accent.
    QTest::newRow("a letter with a combining mark is one character")
        << QString("e\u0301").repeated(17) << QString("e\u0301").repeated(16) + "\u2026";
    // Two code points form the flag, 4 units in all. The title is 14 characters but 17 units, so
    // counting units would cut it.
    QTest::newRow("a flag is one character") << "\U0001F1E9\U0001F1EA Team offsite"
                                             << "\U0001F1E9\U0001F1EA Team offsite";
    // Found by fuzzing: Qt's boundaries split this one, and the cut kept half of it.
    QTest::newRow("a character outside the BMP is never halved")
        << QString("x").repeated(15) + "\U00011FFFyz"
        << QString("x").repeated(15) + "\U00011FFF\u2026";
}

void LabelTest::shortTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(MenuBarLabel::shortTitle(title), expected);
}

// The two lists run parallel to kMenuBarAmbientAllCases, so a case that is added or moved there
// needs the same change in both.
void LabelTest::ambientCases()
{
    const QStringList raw = {"habits", "focus", "chores", "none"};
    const QStringList labels = {"Habit progress", "Focus %", "Chores due", "Nothing"};
    // Comes before the loop because a failed comparison leaves the test, which keeps the index
    // within both lists.
    QCOMPARE(kMenuBarAmbientAllCases.size(), std::size_t(4));
    for (std::size_t i = 0; i < kMenuBarAmbientAllCases.size(); ++i) {
        const MenuBarAmbient ambient = kMenuBarAmbientAllCases[i];
        QCOMPARE(rawValue(ambient), raw.at(qsizetype(i)));
        QCOMPARE(displayLabel(ambient), labels.at(qsizetype(i)));
        // Reading a raw value back must give the case it came from.
        QCOMPARE(menuBarAmbientFromRawValue(raw.at(qsizetype(i))), std::optional(ambient));
    }
    // The parser is strict about case and spaces and reports no match. The fallback to habits seen
    // in the mode rows is therefore not its doing.
    for (const char *other : {"Habits", " habits", "focus ", "", "nothing"})
        QVERIFY2(!menuBarAmbientFromRawValue(QString::fromUtf8(other)), other);
}

// Runs without an application object, so the label's logic has to work without an event loop or a
// GUI.
QTEST_APPLESS_MAIN(LabelTest)
#include "label_test.moc"
