// The panel's texts and conditions as plain functions: the placeholder, the content's items,
// the events list (filter, summary, ten rows, emphasis, keys), join links, the placement of
// the window and the platform it asks for.

#include "model/formatters.h"
#include "panel_fixtures.h"
#include "ui/panel/panel_placement.h"
#include "ui/panel/panel_texts.h"
#include "ui/panel/window_platform.h"

#include <QTest>

using namespace pinnet;
using namespace pinnet::test;

// Checks the functions behind the panel by their return values, without building a widget. A slot
// ending in _data fills a table, and Qt Test runs the slot of the same name once per row, fetching
// columns by name and exact type. The event tests share one path: a briefing goes through
// upcomingEvents(), and the resulting list goes with it into eventsSummary() or eventsBody().
// Time, screens and environment are passed in as arguments, so the tests share no state and do not
// depend on their order.
Q_DECLARE_METATYPE(LoadState)
Q_DECLARE_METATYPE(Placeholder)
Q_DECLARE_METATYPE(QList<ContentItem>)
Q_DECLARE_METATYPE(QList<ScreenArea>)

class PanelTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholder_data()
    {
        QTest::addColumn<LoadState>("state");
        // Three answers are possible: a token is there, it is not, or the lookup has not answered
        // yet, which is the empty optional.
        QTest::addColumn<std::optional<bool>>("configured");
        QTest::addColumn<Placeholder>("shown");
        const QString notConfigured = QStringLiteral("Not configured — open Settings");
        // The parts of Placeholder are, in order, the loading flag, the failure message and the
        // flag for the hint.
        QTest::newRow("idle") << LoadState::idle() << std::optional<bool>()
                              << Placeholder{true, std::nullopt, false};
        // The hint needs a failure: while loading it stays off even though the answer is already
        // "not configured".
        QTest::newRow("loading") << LoadState::loading() << std::optional<bool>(false)
                                 << Placeholder{true, std::nullopt, false};
        QTest::newRow("failed, not configured")
            << LoadState::failed(notConfigured) << std::optional<bool>(false)
            << Placeholder{false, notConfigured, true};
        QTest::newRow("failed, configured")
            << LoadState::failed(QStringLiteral("Server error 500")) << std::optional<bool>(true)
            << Placeholder{false, QStringLiteral("Server error 500"), false};
        // The message is the same as in the "not configured" row but the hint is off: it follows
        // the lookup's answer, not the text.
        QTest::newRow("failed, still asking")
            << LoadState::failed(notConfigured) << std::optional<bool>()
            << Placeholder{false, notConfigured, false};
        // Once loaded, the placeholder has nothing to show, which is its default value.
        QTest::newRow("loaded") << LoadState::loaded(briefing()) << std::optional<bool>(false)
                                << Placeholder{};
    }

    void placeholder()
    {
        QFETCH(LoadState, state);
        QFETCH(std::optional<bool>, configured);
        QFETCH(Placeholder, shown);
        // The qualified name is needed because this slot has the same name and would hide the free
        // function. The other slots named after what they test do the same.
        QCOMPARE(pinnet::placeholder(state, configured), shown);
    }

    void contentItems_data()
    {
        QTest::addColumn<Briefing>("briefing");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("actionError");
        QTest::addColumn<QList<ContentItem>>("items");
        using I = ContentItem;

        // Totals without lists: 3/5 habits and 4 chores, but no rows to show.
        const Briefing bare = briefing();
        QTest::newRow("counts without lists")
            << bare << false << false << QList<ContentItem>{I::events, I::focus};

        Briefing full = briefing();
        full.habits.items = {habit("Read")};
        full.chores.top = {chore("Bins")};
        full.spending = Spending{};
        QTest::newRow("everything")
            << full << false << false
            << QList<ContentItem>{I::events, I::habits, I::chores, I::spending, I::focus};
        QTest::newRow("both banners first, failure before action error")
            << full << true << true
            << QList<ContentItem>{I::failureBanner, I::actionErrorBanner, I::events, I::habits,
                                  I::chores,        I::spending,          I::focus};

        // The reverse of the first row: lists present, totals zero. The sections appear, so the
        // lists decide and not the counts. Spending is left unset and therefore stays out.
        Briefing listsNoTotals = briefing();
        listsNoTotals.habits = Habits{0, 0, {habit("Read")}};
        listsNoTotals.chores = Chores{0, {chore("Bins")}};
        QTest::newRow("lists with zero totals")
            << listsNoTotals << false << true
            << QList<ContentItem>{I::actionErrorBanner, I::events, I::habits, I::chores, I::focus};
    }

    void contentItems()
    {
        QFETCH(Briefing, briefing);
        QFETCH(bool, failed);
        QFETCH(bool, actionError);
        QFETCH(QList<ContentItem>, items);
        // A failed state carries no briefing, so contentItems() also takes the briefing as an
        // argument of its own and can keep the sections below the banner.
        const LoadState state =
            failed ? LoadState::failed(QStringLiteral("Offline")) : LoadState::loaded(briefing);
        const std::optional<QString> error =
            actionError ? std::optional(QStringLiteral("Chore failed")) : std::nullopt;
        QCOMPARE(pinnet::contentItems(briefing, state, error), items);
    }

    void summaries()
    {
        // The text comes from the counts alone: the item lists are empty here.
        QCOMPARE(habitsSummary(Habits{2, 5, {}}), QStringLiteral("2/5 done"));
        QCOMPARE(choresSummary(Chores{3, {}}), QStringLiteral("3 due"));
    }

    void upcomingAndSummary_data()
    {
        QTest::addColumn<QList<BriefEvent>>("events");
        QTest::addColumn<QStringList>("upcoming");
        QTest::addColumn<QString>("summary");
        const Instant now = kTen;
        QTest::newRow("none") << QList<BriefEvent>{} << QStringList{}
                              << QStringLiteral("nothing scheduled");
        // Nothing is left in this row or the one above, but the texts differ: a day without events
        // is not a day that is over.
        QTest::newRow("all ended")
            << QList<BriefEvent>{meeting("Standup", now - 2 * kHour, now - kHour)} << QStringList{}
            << QStringLiteral("done for today");
        // The trip's end lies six hours back and it is still listed: an all-day event is not
        // dropped by its end time.
        QTest::newRow("all-day from yesterday and one ended")
            << QList<BriefEvent>{meeting("Trip", now - 30 * kHour, now - 6 * kHour, true),
                                 meeting("Standup", now - 2 * kHour, now - kHour)}
            << QStringList{"Trip"} << QStringLiteral("1 left");
        // An event is dropped once its end lies before now. "Ends now" ends exactly at now and
        // stays, "Ended" is half a unit earlier and goes, and those without an end stay: five of
        // six. "Later" comes before "Pairing" although it starts after it, since the briefing's
        // order is kept and not sorted.
        QTest::newRow("in progress, open-ended, no start, ending now, in briefing order")
            << QList<BriefEvent>{meeting("Later", now + kHour, now + 2 * kHour),
                                 meeting("Pairing", now - kHour, now + kHour),
                                 meeting("Open", now - 5 * kHour, std::nullopt),
                                 meeting("Unscheduled", std::nullopt, std::nullopt),
                                 meeting("Ends now", now - kHour, now),
                                 meeting("Ended", now - kHour, now - 0.5)}
            << QStringList{"Later", "Pairing", "Open", "Unscheduled", "Ends now"}
            << QStringLiteral("5 left");
    }

    void upcomingAndSummary()
    {
        QFETCH(QList<BriefEvent>, events);
        QFETCH(QStringList, upcoming);
        QFETCH(QString, summary);
        const Briefing b = briefing(events);
        const QList<BriefEvent> left = upcomingEvents(b, kTen);
        QStringList titles;
        for (const BriefEvent &e : left)
            titles << e.title;
        QCOMPARE(titles, upcoming);
        // Takes the whole briefing besides the list, because an empty list alone cannot tell
        // "nothing scheduled" from "done for today".
        QCOMPARE(eventsSummary(b, left), summary);
    }

    void eventsBodyRowsAndTrailingLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<std::optional<QString>>("more");
        // Exactly ten fit, so there is no trailing line; with 13 events it counts 13 - 10 = 3.
        QTest::newRow("10") << 10 << 10 << std::optional<QString>();
        QTest::newRow("11") << 11 << 10 << std::optional(QStringLiteral("+1 more today"));
        QTest::newRow("13") << 13 << 10 << std::optional(QStringLiteral("+3 more today"));
    }

    void eventsBodyRowsAndTrailingLine()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(std::optional<QString>, more);
        const Briefing b = briefing(hourly(count));
        // The same instant goes to the filter and to the body, so both agree on what is still to
        // come.
        const EventsBody body = eventsBody(b, upcomingEvents(b, kTen), kTen);
        QCOMPARE(body.rows.size(), rows);
        QCOMPARE(body.moreText, more);
        QCOMPARE(body.emptyText, std::optional<QString>());
        // The next meeting is the first upcoming one.
        QVERIFY(body.rows.first().isNext);
        // The slots start at different times and have different ids, so the emphasis stops after
        // the first row.
        QVERIFY(!body.rows.at(1).isNext);
    }

    void eventsBodyWhenNothingIsLeft()
    {
        const Briefing none = briefing();
        QCOMPARE(eventsBody(none, {}, kTen).emptyText, std::optional(PanelText::nothingScheduled));
        // Ended just before kTen, so the filtered list is empty while the briefing is not. That
        // gives the "nothing left" text and not "nothing scheduled".
        const Briefing ended = briefing({meeting("Standup", kTen - kHour, kTen - 1)});
        QCOMPARE(eventsBody(ended, upcomingEvents(ended, kTen), kTen).emptyText,
                 std::optional(PanelText::nothingLeft));
    }

    void rowsSharingTheNextMeetingsIdAreAllEmphasisedAndKeyedApart()
    {
        // Same title and start: the same id, two rows.
        const BriefEvent a = meeting("Design review", kTen + kHour, kTen + 2 * kHour);
        BriefEvent b = a;
        b.location = QStringLiteral("Room 4B");
        // Runs from an hour before now to seven hours after it, eight in all. It is in progress
        // and keeps its row, but the emphasis passes it by and goes to the next meeting.
        const BriefEvent background = meeting("Working hours", kTen - kHour, kTen + 7 * kHour);
        const Briefing day = briefing({background, a, b});
        const EventsBody body = eventsBody(day, upcomingEvents(day, kTen), kTen);
        QCOMPARE(body.rows.size(), 3);
        QVERIFY(!body.rows.at(0).isNext); // too long for a meeting
        QVERIFY(body.rows.at(1).isNext);
        QVERIFY(body.rows.at(2).isNext);
        // The key pairs the id with a running number among rows of the same id, 0 and then 1, so
        // it stays unique where the id does not. The extra parentheses keep the macro from
        // splitting its arguments at the comma inside the braces.
        QCOMPARE(body.rows.at(1).key, (RowKey{a.id(), 0}));
        QCOMPARE(body.rows.at(2).key, (RowKey{a.id(), 1}));
    }

    // An all-day event gets its row but does not count as the next meeting, even while it is in
    // progress.
    void noNextMeetingNoEmphasis()
    {
        const Briefing day = briefing({meeting("Trip", kTen - kHour, kTen + kHour, true)});
        const EventsBody body = eventsBody(day, upcomingEvents(day, kTen), kTen);
        QCOMPARE(body.rows.size(), 1);
        QVERIFY(!body.rows.first().isNext);
    }

    void timeLabel()
    {
        // The all-day flag wins over the start time, which is set here.
        QCOMPARE(pinnet::timeLabel(meeting("Trip", kTen, std::nullopt, true)),
                 QStringLiteral("all-day"));
        QCOMPARE(pinnet::timeLabel(meeting("Loose", std::nullopt, std::nullopt)), QString());
        // Compared with the formatter's own output, so the test does not fix a time format.
        QCOMPARE(pinnet::timeLabel(meeting("Standup", kTen, kTen + kHour)), Formatters::time(kTen));
    }

    void joinLink_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<bool>("joinable");
        QTest::newRow("https") << std::optional(QStringLiteral("https://meet.example.com/x"))
                               << true;
        QTest::newRow("http") << std::optional(QStringLiteral("http://meet.example.com/x")) << true;
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional(QString()) << false;
        QTest::newRow("javascript")
            << std::optional(QStringLiteral("javascript:alert(1)")) << false;
        // A well-formed URL that is still refused: the scheme decides, and http and https are the
        // ones accepted here.
        QTest::newRow("file") << std::optional(QStringLiteral("file:///etc/passwd")) << false;
        QTest::newRow("not a URL") << std::optional(QStringLiteral("meet me at the café")) << false;
    }

    void joinLink()
    {
        QFETCH(std::optional<QString>, link);
        QFETCH(bool, joinable);
        const BriefEvent event =
            withLink(meeting("Design review", kTen + kHour, kTen + 2 * kHour), link);
        QCOMPARE(pinnet::joinLink(event).has_value(), joinable);
        // The tooltip is built from the title and is the same for every row, whether or not the
        // link can be joined.
        QCOMPARE(joinToolTip(event), QStringLiteral("Join Design review"));
    }

    void headerAge()
    {
        // Without a last update there is no age at all, rather than an empty text.
        QCOMPARE(pinnet::headerAge(std::nullopt, kTen), std::optional<QString>());
        QCOMPARE(pinnet::headerAge(kTen - 3 * kMinute, kTen),
                 std::optional(QStringLiteral("3m ago")));
    }

    void placement_data()
    {
        QTest::addColumn<QList<ScreenArea>>("screens");
        // QFETCH needs the exact type, so the rows write qsizetype(0) and not a plain 0, which
        // would be an int.
        QTest::addColumn<qsizetype>("primary");
        QTest::addColumn<std::optional<QPoint>>("click");
        QTest::addColumn<QPoint>("topLeft");
        // A 1920x1080 screen with a 30 px bar on top, and a second one to its right with a
        // 40 px bar at the bottom.
        const ScreenArea top{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)};
        // The first rectangle is the whole screen, the second the part that bars leave free. The
        // panel is kept inside the second.
        const ScreenArea bottom{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 984)};
        const QList<ScreenArea> two{top, bottom};
        using P = std::optional<QPoint>;

        // The panel is 320 wide, so centring gives 1000 - 160 = 840. The click at y 15 is inside
        // the bar, so the top moves down to 30, where the free area starts.
        QTest::newRow("below the click, centred")
            << two << qsizetype(0) << P(QPoint(1000, 15)) << QPoint(840, 30);
        // Centring would give 1740, but the last position that fits is 1920 - 320 = 1600.
        QTest::newRow("clamped at the right edge")
            << two << qsizetype(0) << P(QPoint(1900, 15)) << QPoint(1600, 30);
        // 20 - 160 = -140 is raised to 0. The click is already below the bar, so y stays at 40.
        QTest::newRow("clamped at the left edge")
            << two << qsizetype(0) << P(QPoint(20, 40)) << QPoint(0, 40);
        // The click at 1004 lies in the bar, so the panel's lower edge stops at 984, the end of
        // the free area, and its top is 984 - 400 = 584.
        QTest::newRow("above a click in the lower half (bottom bar)")
            << two << qsizetype(0) << P(QPoint(3000, 1004)) << QPoint(2840, 584);
        QTest::newRow("no point: primary's top-right")
            << two << qsizetype(0) << P() << QPoint(1600, 30);
        // The right edge of this screen is 1920 + 1280 = 3200, and 3200 - 320 = 2880.
        QTest::newRow("no point, the other screen primary")
            << two << qsizetype(1) << P() << QPoint(2880, 0);
        // The point lies on none of the screens, so it is treated as if there were none: the
        // primary's top-right corner.
        QTest::newRow("a point outside every screen (bar-relative)")
            << QList<ScreenArea>{bottom} << qsizetype(0) << P(QPoint(10, 15)) << QPoint(2880, 0);
        // 2x: Qt keeps the screen's top-left and halves its size; the host sends device pixels.
        const ScreenArea hidpi{QRect(0, 0, 1280, 800), QRect(0, 16, 1280, 784), 2.0};
        // The click is halved first: (2000, 20) becomes (1000, 10), so x is 1000 - 160 = 840, and
        // y rises to the free area's top at 16.
        QTest::newRow("HiDPI device pixels")
            << QList<ScreenArea>{hidpi} << qsizetype(0) << P(QPoint(2000, 20)) << QPoint(840, 16);
        // (200, 1580) becomes (100, 790). 100 - 160 is negative, so x is 0; 790 is in the lower
        // half and above the free area's end at 800, so the top is 790 - 400 = 390.
        QTest::newRow("HiDPI lower half")
            << QList<ScreenArea>{hidpi} << qsizetype(0) << P(QPoint(200, 1580)) << QPoint(0, 390);
        // A 320 by 400 panel cannot fit, so the limits at right and bottom would push it to -20
        // and -100. The left and top limits have to win.
        const ScreenArea small{QRect(0, 0, 300, 300), QRect(0, 0, 300, 300)};
        QTest::newRow("larger than the screen: top-left stays visible")
            << QList<ScreenArea>{small} << qsizetype(0) << P(QPoint(150, 10)) << QPoint(0, 0);
    }

    void placement()
    {
        QFETCH(QList<ScreenArea>, screens);
        QFETCH(qsizetype, primary);
        QFETCH(std::optional<QPoint>, click);
        QFETCH(QPoint, topLeft);
        // The expected points in the table are worked out for this size; changing it means working
        // out the rows again.
        QCOMPARE(panelPosition(screens, primary, click, QSize(320, 400)), topLeft);
    }

    void platform_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("platform");
        const QString wl = QStringLiteral("WAYLAND_DISPLAY=wayland-0");
        const QString x = QStringLiteral("DISPLAY=:0");
        // An empty result means no preference, which leaves the choice to Qt.
        QTest::newRow("X11 session") << QStringList{x, "XDG_CURRENT_DESKTOP=XFCE"} << QByteArray();
        QTest::newRow("GNOME on Wayland with XWayland")
            << QStringList{wl, x, "XDG_CURRENT_DESKTOP=GNOME"} << QByteArray("xcb");
        // XDG_CURRENT_DESKTOP can be a list separated by colons, so the desktop has to be found
        // among its entries and not by comparing the whole value.
        QTest::newRow("Ubuntu's GNOME")
            << QStringList{wl, x, "XDG_CURRENT_DESKTOP=ubuntu:GNOME"} << QByteArray("xcb");
        QTest::newRow("Plasma") << QStringList{wl, x, "XDG_CURRENT_DESKTOP=KDE"}
                                << QByteArray("xcb");
        // The xcb platform needs an X server, and without DISPLAY there is none to connect to.
        QTest::newRow("GNOME without XWayland")
            << QStringList{wl, "XDG_CURRENT_DESKTOP=GNOME"} << QByteArray();
        QTest::newRow("sway centres X11 windows too")
            << QStringList{wl, x, "XDG_CURRENT_DESKTOP=sway"} << QByteArray();
        // QT_QPA_PLATFORM is Qt's own setting for this, so once the user has set it no preference
        // is returned.
        QTest::newRow("the user's own choice")
            << QStringList{wl, x, "XDG_CURRENT_DESKTOP=GNOME", "QT_QPA_PLATFORM=wayland"}
            << QByteArray();
    }

    void platform()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, platform);
        // Starts empty rather than from the system environment, so the session the test runs in
        // cannot change the result.
        QProcessEnvironment env;
        // Splits at the first '=' alone: section(…, 0, 0) is the name and section(…, 1) is
        // everything after it, so "DISPLAY=:0" gives "DISPLAY" and ":0".
        for (const QString &entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        QCOMPARE(preferredPlatform(env), platform);
    }
};

// No application object is created: these functions work on plain values, and the test runs
// without a display.
QTEST_APPLESS_MAIN(PanelTextsTest)
#include "panel_texts_test.moc"
