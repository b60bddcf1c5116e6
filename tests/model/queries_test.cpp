/*
 * Table-driven checks of the queries on a briefing: each slot ending in _data fills rows, and Qt
 * Test runs the slot of the same name once per row. That slot builds the model object from the
 * row, calls one query and compares the titles, names or text it returns. Event times are written
 * as hours after one fixed midnight. Table columns hold plain doubles, so NaN marks a missing
 * value and is turned into an unset optional before the model sees it.
 */
#include "model/briefing.h"

#include <QTest>
#include <charconv>
#include <cmath>

using namespace pinnet;

namespace {

constexpr double kMay1 = 1714521600.0; // 2024-05-01T00:00:00Z
constexpr double kHour = 3600.0;

// Hours after midnight; NaN for "none".
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Turns an hour of the test day into an instant: at(9.5) is 1714521600 + 34200 = 1714555800, which
// is 09:30 UTC.
std::optional<Instant> at(double hours)
{
    // NaN would pass through the sum below and give a start that is present but not a number, so
    // it has to be caught first.
    if (std::isnan(hours)) return std::nullopt;
    return kMay1 + hours * kHour;
}

// Nothing is checked here: an end before the start or a missing start goes into the event as
// given, because some rows need exactly that.
BriefEvent ev(const char *title, double startHour, double endHour, bool allDay = false)
{
    BriefEvent e;
    e.title = QString::fromLatin1(title);
    e.start = at(startHour);
    e.end = at(endHour);
    e.allDay = allDay;
    return e;
}

QStringList titles(const QList<BriefEvent> &events)
{
    QStringList out;
    for (const BriefEvent &e : events)
        out.append(e.title);
    return out;
}

Briefing briefingWith(const QList<BriefEvent> &events)
{
    Briefing b;
    b.eventsToday = events;
    return b;
}

} // namespace

// Makes an event list a type the test tables can store. The macro specialises a Qt template, so it
// stands outside every namespace and needs the full type name.
Q_DECLARE_METATYPE(QList<pinnet::BriefEvent>)

class TestQueries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void meetingCandidates_data();
    void meetingCandidates();
    void nextMeeting_data();
    void nextMeeting();
    void eventId_data();
    void eventId();
    void eventIdRoundTrips();
    void byRemaining_data();
    void byRemaining();
    void paceLabel_data();
    void paceLabel();
};

void TestQueries::meetingCandidates_data()
{
    QTest::addColumn<QList<BriefEvent>>("events");
    QTest::addColumn<double>("nowHour");
    QTest::addColumn<QStringList>("expected");

    const double h559 = 5 + 59.0 / 60;
    QTest::newRow("empty") << QList<BriefEvent>{} << 8.0 << QStringList{};
    // "six" lasts exactly the threshold and is left out, so a meeting must be strictly shorter.
    // "long" is still running at 8:30, so only its length can rule it out.
    QTest::newRow("5h59m is a meeting, 6h and longer are background")
        << QList<BriefEvent>{ev("short", 9, 9 + h559), ev("six", 9, 15), ev("long", 8, 17)} << 8.5
        << QStringList{"short"};
    // "nostart" ends at 10:00, two hours ahead of now, so the missing start alone excludes it.
    QTest::newRow("all-day and start-less never")
        << QList<BriefEvent>{ev("allday", 9, 10, true), ev("nostart", kNone, 10),
                             ev("nostart-noend", kNone, kNone), ev("real", 9, 10)}
        << 8.0 << QStringList{"real"};
    // 8.99 hours is 36 seconds before 9:00.
    QTest::newRow("without end: until its start")
        << QList<BriefEvent>{ev("reminder", 9, kNone)} << 8.99 << QStringList{"reminder"};
    QTest::newRow("without end: gone at its start")
        << QList<BriefEvent>{ev("reminder", 9, kNone)} << 9.0 << QStringList{};
    QTest::newRow("in progress kept")
        << QList<BriefEvent>{ev("call", 9, 10)} << 9.5 << QStringList{"call"};
    // The end is exclusive: an event whose end equals now is over.
    QTest::newRow("gone at its exact end")
        << QList<BriefEvent>{ev("call", 9, 10)} << 10.0 << QStringList{};
    QTest::newRow("finished dropped")
        << QList<BriefEvent>{ev("call", 9, 10)} << 11.0 << QStringList{};
    // The length is -0.5 hours, which is below the threshold, and the end at 9:30 is still ahead
    // of 9:00.
    QTest::newRow("negative duration passes the length test")
        << QList<BriefEvent>{ev("odd", 10, 9.5)} << 9.0 << QStringList{"odd"};
    // The three 9:00 events end at 10:00, 9:30 and 11:00. Breaking ties by end would give a2, a1,
    // a3, so this row holds only if the sort keeps input order.
    QTest::newRow("sorted by start, equal starts in document order")
        << QList<BriefEvent>{ev("c", 14, 15), ev("a1", 9, 10), ev("b", 11, 12), ev("a2", 9, 9.5),
                             ev("a3", 9, 11)}
        << 8.0 << QStringList{"a1", "a2", "a3", "b", "c"};
}

void TestQueries::meetingCandidates()
{
    QFETCH(QList<BriefEvent>, events);
    QFETCH(double, nowHour);
    QFETCH(QStringList, expected);
    const Briefing b = briefingWith(events);
    // The optional is dereferenced unchecked, so nowHour must be a real hour in each row, not
    // kNone.
    QCOMPARE(titles(b.meetingCandidates(*at(nowHour), kBackgroundThreshold)), expected);
}

void TestQueries::nextMeeting_data()
{
    QTest::addColumn<QList<BriefEvent>>("events");
    QTest::addColumn<double>("nowHour");
    QTest::addColumn<QString>("expected"); // empty: none

    QTest::newRow("empty") << QList<BriefEvent>{} << 9.0 << QString();
    QTest::newRow("only all-day and start-less")
        << QList<BriefEvent>{ev("allday", 9, 10, true), ev("nostart", kNone, 10)} << 8.0
        << QString();
    // At 9:30 "nine" is still running and "three" is five and a half hours away, yet "three" is
    // chosen.
    QTest::newRow("upcoming beats in progress, however far")
        << QList<BriefEvent>{ev("nine", 9, 10), ev("three", 15, 16)} << 9.5 << "three";
    QTest::newRow("in progress when nothing is upcoming")
        << QList<BriefEvent>{ev("nine", 9, 10)} << 9.5 << "nine";
    QTest::newRow("earliest upcoming")
        << QList<BriefEvent>{ev("late", 15, 16), ev("soon", 11, 12)} << 9.0 << "soon";
    // "second" ends half an hour sooner, but ends play no part among upcoming events.
    QTest::newRow("equal upcoming starts: first in document order")
        << QList<BriefEvent>{ev("first", 11, 12), ev("second", 11, 11.5)} << 9.0 << "first";
    // "long" began first; "short" wins because it ends at 10:00 rather than 11:00.
    QTest::newRow("two in progress: the one ending first")
        << QList<BriefEvent>{ev("long", 9, 11), ev("short", 9.25, 10)} << 9.5 << "short";
    QTest::newRow("two in progress, equal ends: earlier start")
        << QList<BriefEvent>{ev("later", 9.25, 10), ev("earlier", 9, 10)} << 9.5 << "earlier";
    // At its start an event is in progress: "b" would win as the first upcoming, "a" wins
    // as the one that ends first.
    QTest::newRow("exact start counts as in progress")
        << QList<BriefEvent>{ev("b", 9, 10), ev("a", 9, 9.5)} << 9.0 << "a";
    QTest::newRow("none at the exact end")
        << QList<BriefEvent>{ev("nine", 9, 10)} << 10.0 << QString();
    // At 8:00 this would be the upcoming event, but its eight hours reach the six-hour threshold.
    QTest::newRow("background block is never next")
        << QList<BriefEvent>{ev("workday", 9, 17)} << 8.0 << QString();
}

void TestQueries::nextMeeting()
{
    QFETCH(QList<BriefEvent>, events);
    QFETCH(double, nowHour);
    QFETCH(QString, expected);
    const auto next = briefingWith(events).nextMeeting(*at(nowHour), kBackgroundThreshold);
    // No meeting and a meeting with an empty title would look the same here, so the events in the
    // table need titles.
    QCOMPARE(next ? next->title : QString(), expected);
}

void TestQueries::eventId_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("start"); // NaN: no start
    QTest::addColumn<QString>("expected");

    // A missing start is written as 0.0, the same number as a start at the epoch.
    QTest::newRow("no start") << "Standup" << kNone << "Standup|0.0";
    QTest::newRow("whole seconds") << "Standup" << 1714555800.0 << "Standup|1714555800.0";
    QTest::newRow("quarter second") << "Standup" << 1714555800.25 << "Standup|1714555800.25";
    QTest::newRow("millis") << "Standup" << 1714555800.123 << "Standup|1714555800.123";
    QTest::newRow("epoch") << "x" << 0.0 << "x|0.0";
    QTest::newRow("before epoch") << "x" << -1.5 << "x|-1.5";
    QTest::newRow("round number") << "x" << 1700000000.0 << "x|1700000000.0";
    // The shortest form would use an exponent; the id spells out the zeros instead.
    QTest::newRow("tiny") << "x" << 1.5e-7 << "x|0.00000015";
    QTest::newRow("large") << "x" << 1e21 << "x|1000000000000000000000.0";
    // Shortest digits, not the exact binary value (99999999999999991611392).
    QTest::newRow("shortest digits") << "x" << 1e23 << "x|100000000000000000000000.0";
    QTest::newRow("third") << "x" << 1.0 / 3 << "x|0.3333333333333333";
    // The title is not escaped, so the number is what follows the last bar.
    QTest::newRow("bar in title") << "a|b" << 60.0 << "a|b|60.0";
}

void TestQueries::eventId()
{
    QFETCH(QString, title);
    QFETCH(double, start);
    QFETCH(QString, expected);
    BriefEvent e;
    e.title = title;
    if (!std::isnan(start)) e.start = start;
    QCOMPARE(e.id(), expected);
}

// The number in the id reads back to the very same start.
void TestQueries::eventIdRoundTrips()
{
    // The values stress the digits: 0.1 + 0.2 needs 17 significant ones, 1e-300 a long run of
    // zeros, and the last lies beyond 2^53.
    for (double start : {1714555800.1, 1714555800.000250, 1714555800.999999, 0.1 + 0.2, 1e-300,
                         123456789012345680.0}) {
        BriefEvent e;
        e.title = "t";
        e.start = start;
        // Skips the two characters "t|", which leaves only the number.
        const QByteArray number = e.id().mid(2).toLatin1();
        QVERIFY2(!number.contains('e') && number.contains('.'), number.constData());
        double back = 0;
        // A failed parse leaves back at 0, which is none of the starts, so it shows up as a
        // mismatch.
        std::from_chars(number.constData(), number.constData() + number.size(), back);
        QCOMPARE(back, start);
    }
}

void TestQueries::byRemaining_data()
{
    QTest::addColumn<QString>("doneFlags"); // one letter per habit: d done, o open
    QTest::addColumn<QString>("expected");  // habit names are A, B, C, …
    QTest::newRow("empty") << ""
                           << "";
    // A and C are done, B and D open: the open ones come first, and both groups keep their order.
    QTest::newRow("mixed") << "dodo"
                           << "BDAC";
    QTest::newRow("all done") << "ddd"
                              << "ABC";
    QTest::newRow("none done") << "ooo"
                               << "ABC";
    QTest::newRow("done first") << "ddoo"
                                << "CDAB";
}

void TestQueries::byRemaining()
{
    QFETCH(QString, doneFlags);
    QFETCH(QString, expected);
    Habits habits;
    for (qsizetype i = 0; i < doneFlags.size(); ++i) {
        Habit h;
        h.id = QString::number(i);
        // The sum is wider than a character, hence the cast. Names stay letters for up to 26
        // habits.
        h.name = QChar(char16_t(u'A' + i));
        h.done = doneFlags.at(i) == u'd';
        habits.items.append(h);
    }
    QString order;
    for (const Habit &h : habits.byRemaining())
        order += h.name;
    QCOMPARE(order, expected);
}

void TestQueries::paceLabel_data()
{
    QTest::addColumn<double>("delta");     // NaN: absent
    QTest::addColumn<QString>("expected"); // empty: absent

    QTest::newRow("absent") << kNone << QString();
    QTest::newRow("ahead") << 0.123 << "12% ahead of last month";
    QTest::newRow("under") << -0.3 << "30% under last month";
    QTest::newRow("exactly 0.01") << 0.01 << "1% ahead of last month";
    QTest::newRow("exactly -0.01") << -0.01 << "1% under last month";
    QTest::newRow("zero") << 0.0 << "same as last month";
    QTest::newRow("0.0049") << 0.0049 << "same as last month";
    // Rounded, this would be 1%, but the limit of 0.01 is applied to the fraction before rounding.
    QTest::newRow("-0.0099") << -0.0099 << "same as last month";
    // 12.5 becomes 13; rounding halves to even would give 12.
    QTest::newRow("half rounds away") << 0.125 << "13% ahead of last month";
    QTest::newRow("more than double") << 1.5 << "150% ahead of last month";
}

void TestQueries::paceLabel()
{
    QFETCH(double, delta);
    QFETCH(QString, expected);
    Spending s;
    if (!std::isnan(delta)) s.deltaFraction = delta;
    const auto label = s.paceLabel();
    // A wrong presence ends the slot here, before the text is compared.
    QCOMPARE(label.has_value(), !expected.isEmpty());
    if (label) QCOMPARE(*label, expected);
}

QTEST_GUILESS_MAIN(TestQueries)
#include "queries_test.moc"
