// The reminder plan, through the real notification centre and a notification server of our
// own, with the wall clock in the test's hands: which meetings get a reminder and when, what
// re-planning keeps and drops, the switch, the click, and a desktop without a server.

#include "app/settings.h"
#include "manual_alarm.h"
#include "notifications/desktop_notification_center.h"
#include "notifications/notification_service.h"
#include "support/briefings.h"
#include "support/coro_wait.h"
#include "support/fake_notification_server.h"
#include "support/sandbox.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pinnet;
using namespace pinnet::test;

// Runs a NotificationService and a DesktopNotificationCenter together over the session bus, with a
// FakeNotificationServer at the far end recording what would appear on screen. A test hands plan()
// a list of meetings, compares planned() with the reminders now pending, then moves m_now, sets
// off the alarm or the wake by hand and reads shown(). Service and centre read the same m_now, so
// reminders hours away are reached at once. init() and cleanup() rebuild this chain around each
// test and each data row, so pending and shown reminders don't carry over.
Q_DECLARE_METATYPE(pinnet::BriefEvent)

namespace {

const QString kJoin = QStringLiteral("https://meet.example.org/review");

// The offset is in seconds from kTen and is negative for a meeting already begun. Passing
// std::nullopt as the length gives a meeting without an end; leaving it out gives half an hour.
BriefEvent at(const QString &title, double offset, std::optional<double> length = kHour / 2)
{
    return meeting(title, kTen + offset,
                   length ? std::optional<Instant>(kTen + offset + *length) : std::nullopt);
}

BriefEvent withLink(BriefEvent e, const QString &url)
{
    e.meetingUrl = url;
    return e;
}

// "<identifier> at +<seconds after 10:00>", the form plans are compared in.
QString entry(const BriefEvent &event, double fireOffset)
{
    // arg() prints a double with up to six significant digits, so a reminder 55 minutes after ten
    // reads "+3300". planned() builds its strings the same way, and the two have to stay in step
    // for the comparisons to work.
    return QStringLiteral("%1 at +%2").arg(event.id()).arg(fireOffset);
}

} // namespace

class ServiceTest : public QObject
{
    Q_OBJECT

private:
    // The clock lambdas in init() capture this and read the field at each call, so one assignment
    // moves time for the centre and the service together. It sets nothing off by itself.
    Instant m_now = kTen;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<FakeNotificationServer> m_server;
    // The alarm and the wake below it last for the whole run, while the centre is rebuilt for each
    // test. The centre is given their addresses, so they have to outlive it, which declaring them
    // above m_center ensures.
    ManualAlarm m_alarm;
    ManualWake m_wake;
    std::unique_ptr<DesktopNotificationCenter> m_center;
    std::unique_ptr<NotificationService> m_service;
    QList<QUrl> m_opened;

    // Blocks until the coroutine has finished, so planned() can be read straight after. Each call
    // stands for the whole day: a pending reminder whose meeting is not in the new list is
    // dropped.
    void plan(const QList<BriefEvent> &events)
    {
        test::wait(m_service->replan(test::briefing(events)));
    }

    // What is pending, soonest first, as entry() writes it.
    QStringList planned()
    {
        QStringList out;
        // Nothing is sorted here: the order is the one pendingIdentifiers() gives, so comparing
        // lists checks the order too.
        for (const QString &id : test::wait(m_center->pendingIdentifiers()))
            out.append(QStringLiteral("%1 at +%2").arg(id).arg(*m_center->fireTime(id) - kTen));
        return out;
    }

    // The clock has to move before the alarm fires, because the centre asks the clock what is due.
    // Waiting until no delivery is in flight lets shown() be read right after. A timeout marks the
    // test failed but returns from this helper alone.
    void fireAt(double offset)
    {
        m_now = kTen + offset;
        m_alarm.fire();
        QTRY_COMPARE(m_center->deliveriesInFlight(), 0);
    }

    // The server's list is read and not emptied, so what is expected after a second fireAt()
    // includes what the first one showed.
    QStringList shown() const
    {
        QStringList out;
        for (const auto &n : m_server->notifications)
            out.append(n.summary + QStringLiteral(": ") + n.body);
        return out;
    }

private Q_SLOTS:
    // Built from the bottom up: the centre needs alarm, wake and clock in its options, and the
    // service is handed the settings and the centre. If a QVERIFY fails here, QtTest skips the
    // test function, so the tests use these pointers unchecked.
    void init()
    {
        m_now = kTen;
        m_opened.clear();
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        m_settings = std::make_unique<Settings>(m_config->filePath(QStringLiteral("pinnet.conf")));
        m_server = std::make_unique<FakeNotificationServer>();
        QVERIFY(m_server->start());
        DesktopNotificationCenter::Options options;
        options.alarm = &m_alarm;
        options.wake = &m_wake;
        options.clock = [this] { return m_now; };
        m_center =
            std::make_unique<DesktopNotificationCenter>(QDBusConnection::sessionBus(), options);
        m_service = std::make_unique<NotificationService>(
            NotificationService::Services{*m_settings, *m_center,
                                          [this](const QUrl &url) { m_opened.append(url); }},
            [this] { return m_now; });
    }

    // The reverse of the order in init(): the service goes while its centre still exists, and the
    // centre while its server does. The settings and their directory stay until the next init()
    // replaces them.
    void cleanup()
    {
        m_service.reset();
        m_center.reset();
        m_server.reset();
    }

    // A reminder falls 5 minutes before the start, and a meeting gets one if it starts more than 5
    // minutes and less than 6 hours from now. Both limits are exclusive. Length plays no part, and
    // all-day entries and those without a start get none.
    void whichMeetings_data()
    {
        QTest::addColumn<QList<BriefEvent>>("events");
        QTest::addColumn<QStringList>("expected");

        const auto only = [](const BriefEvent &e, double fire) {
            return QStringList{entry(e, fire)};
        };
        const BriefEvent in501 = at(QStringLiteral("Standup"), 5 * kMinute + 1);
        const BriefEvent inHalf = at(QStringLiteral("Standup"), 5 * kMinute + 0.5);
        const BriefEvent in559 = at(QStringLiteral("Late sync"), 5 * kHour + 59 * kMinute);
        const BriefEvent workday = at(QStringLiteral("Offsite"), kHour, 8 * kHour);

        QTest::newRow("in 4 min") << QList{at("Standup", 4 * kMinute)} << QStringList();
        QTest::newRow("in exactly 5 min") << QList{at("Standup", 5 * kMinute)} << QStringList();
        QTest::newRow("in 5 min 1 s: after 1 s") << QList{in501} << only(in501, 1);
        // 300.5 s less the 300 s lead leaves 0.5 s, yet the reminder is expected at +1: a delay
        // under a second becomes a full one.
        QTest::newRow("in 5 min 0.5 s: still 1 s") << QList{inHalf} << only(inHalf, 1);
        // The start is 21540 s away; less 300 s, the reminder is due at +21240, still inside the 6
        // hour limit.
        QTest::newRow("in 5 h 59 min") << QList{in559} << only(in559, 5 * kHour + 54 * kMinute);
        QTest::newRow("in exactly 6 h") << QList{at("Board", 6 * kHour)} << QStringList();
        QTest::newRow("in 7 h") << QList{at("Board", 7 * kHour)} << QStringList();
        QTest::newRow("all-day") << QList{meeting("Holiday", kTen + kHour, {}, true)}
                                 << QStringList();
        QTest::newRow("no start") << QList{meeting("Someday", {}, {})} << QStringList();
        QTest::newRow("8 hours long") << QList{workday} << only(workday, kHour - 5 * kMinute);
        QTest::newRow("already begun") << QList{at("Retro", -10 * kMinute)} << QStringList();
    }

    void whichMeetings()
    {
        QFETCH(QList<BriefEvent>, events);
        QFETCH(QStringList, expected);
        plan(events);
        // Checked for the rows that expect nothing as well: their empty list then comes from the
        // choice of meetings and not from a missing permission.
        QVERIFY(m_service->authorized());
        QCOMPARE(planned(), expected);
    }

    void body_data()
    {
        QTest::addColumn<std::optional<QString>>("location");
        QTest::addColumn<QString>("body");
        QTest::newRow("no location") << std::optional<QString>() << "Starts in 5 min";
        // A location that is present but empty counts as none, so no separator dot is left hanging
        // at the end.
        QTest::newRow("empty location") << std::optional<QString>(QString()) << "Starts in 5 min";
        QTest::newRow("Room 4") << std::optional<QString>("Room 4")
                                << "Starts in 5 min \u00B7 Room 4";
    }

    // body() is given no clock. The meeting here is an hour away and the text still says 5 min,
    // because it states the fixed lead and not the time left.
    void body()
    {
        QFETCH(std::optional<QString>, location);
        QFETCH(QString, body);
        BriefEvent e = at(QStringLiteral("Standup"), kHour);
        e.location = location;
        QCOMPARE(NotificationService::body(e), body);
    }

    void oneIdentifierKeepsTheLaterEvent()
    {
        BriefEvent first = at(QStringLiteral("Review"), kHour);
        first.location = QStringLiteral("Room 1");
        // Only the location differs, so both events have the same id() and compete for one pending
        // reminder. The text shown at the end tells which of them won.
        BriefEvent second = first;
        second.location = QStringLiteral("Room 2");
        plan({first, second});
        QCOMPARE(planned(), QStringList{entry(first, kHour - 5 * kMinute)});
        fireAt(kHour - 5 * kMinute);
        QCOMPARE(shown(), QStringList{"Review: Starts in 5 min \u00B7 Room 2"});
    }

    void samePlanTwiceShowsEachOnce()
    {
        const QList<BriefEvent> day{at(QStringLiteral("Standup"), 10 * kMinute),
                                    at(QStringLiteral("Review"), kHour)};
        plan(day);
        // The delays are now 30 s shorter, but the fire times must stay at +300 and +3300.
        m_now = kTen + 30; // the next poll
        plan(day);
        QCOMPARE(planned(),
                 (QStringList{entry(day[0], 5 * kMinute), entry(day[1], kHour - 5 * kMinute)}));
        fireAt(5 * kMinute);
        fireAt(kHour - 5 * kMinute);
        QCOMPARE(shown(), (QStringList{"Standup: Starts in 5 min", "Review: Starts in 5 min"}));
        QVERIFY(!m_alarm.armedAt);
    }

    // A poll answered in the same moment the reminder falls due, its plan handled before the
    // alarm's wake-up: the reminder is shown, not removed as one whose time has passed.
    void planJustAfterTheReminderTimeStillShowsIt()
    {
        const QList<BriefEvent> day{at(QStringLiteral("Standup"), 10 * kMinute)};
        plan(day);
        // The reminder was due at +300 and it is now +300.05, so the meeting is 299.95 s away, too
        // close to be planned afresh. The alarm is never fired here: the second plan alone has to
        // lead to the delivery.
        m_now = kTen + 5 * kMinute + 0.05;
        plan(day);
        QTRY_COMPARE(m_center->deliveriesInFlight(), 0);
        QCOMPARE(shown(), QStringList{"Standup: Starts in 5 min"});
        QVERIFY(planned().isEmpty());
    }

    void movedMeetingFiresOnlyAtItsNewTime()
    {
        const BriefEvent before = at(QStringLiteral("Review"), kHour);    // 11:00
        const BriefEvent after = at(QStringLiteral("Review"), 2 * kHour); // moved to 12:00
        plan({before});
        plan({after});
        QCOMPARE(planned(), QStringList{entry(after, 2 * kHour - 5 * kMinute)});
        // Fires the alarm by hand at +3300 although the pending reminder is for +6900, which shows
        // that the centre checks the due time and does not trust the alarm.
        fireAt(kHour - 5 * kMinute); // the old time: nothing is due
        QVERIFY(shown().isEmpty());
        fireAt(2 * kHour - 5 * kMinute);
        QCOMPARE(shown(), QStringList{"Review: Starts in 5 min"});
    }

    void dayOverRemovesEverything()
    {
        plan({at(QStringLiteral("Standup"), 10 * kMinute), at(QStringLiteral("Review"), kHour)});
        QCOMPARE(planned().size(), 2);
        // Both meetings are in the past, so the new plan is empty. That has to clear the two
        // pending reminders and disarm the alarm as well.
        plan({at(QStringLiteral("Breakfast"), -3 * kHour), at(QStringLiteral("Standup"), -kHour)});
        QVERIFY(planned().isEmpty());
        QVERIFY(!m_alarm.armedAt);
    }

    void switchedOff()
    {
        const QList<BriefEvent> day{at(QStringLiteral("Review"), kHour)};
        plan(day);
        QCOMPARE(planned().size(), 1);
        m_settings->setValue(Keys::notifyBeforeMeetings, false);
        plan(day);
        QVERIFY(planned().isEmpty());

        // Off from the start: no question is put to the server, at launch or on a plan.
        NotificationService fresh({*m_settings, *m_center, {}}, [this] { return m_now; });
        test::wait(fresh.requestAuthorization());
        test::wait(fresh.replan(test::briefing(day)));
        QVERIFY(!fresh.authorized());
        QVERIFY(planned().isEmpty());
        // A question of ours now: once it is answered, any sent before it was counted.
        QVERIFY(test::wait(m_center->requestAuthorization()));
        // One question came from the first plan, made while the switch was on, and one from the
        // line above. A third would mean that something asked while it was off.
        QCOMPARE(m_server->count(QStringLiteral("GetServerInformation")), 2);
    }

    void click_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << std::optional<QString>(kJoin) << true;
        QTest::newRow("http") << std::optional<QString>("http://meet.example.org/x") << true;
        QTest::newRow("javascript:")
            << std::optional<QString>("javascript:alert(document.cookie)") << false;
        QTest::newRow("file:") << std::optional<QString>("file:///etc/passwd") << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("no link") << std::optional<QString>() << false;
    }

    // A link that must not open leaves nothing to wait for, so a second meeting with a good link
    // is clicked after it. Once the marker has opened, a missing first link is a result and not a
    // matter of timing.
    void click()
    {
        QFETCH(std::optional<QString>, link);
        QFETCH(bool, opens);

        BriefEvent e = at(QStringLiteral("Review"), kHour);
        e.meetingUrl = link;
        const QString marker = QStringLiteral("https://meet.example.org/marker");
        plan({e, withLink(at(QStringLiteral("Marker"), kHour + 1), marker)});
        // Review is due at +3300 and Marker at +3301, so one firing at +3301 delivers both, Review
        // first. The indexes below rely on that order.
        fireAt(kHour + 1 - 5 * kMinute);
        QCOMPARE(m_server->notifications.size(), 2);

        m_server->invokeAction(m_server->notifications.at(0).id, QStringLiteral("default"));
        // Sent after it by the same server: once this one is opened, the first was handled.
        m_server->invokeAction(m_server->notifications.at(1).id, QStringLiteral("default"));
        QList<QUrl> expected{QUrl(marker)};
        if (opens) expected.prepend(QUrl(*link));
        QTRY_COMPARE(m_opened, expected);
    }

    void noServerUntilOneStarts()
    {
        m_server->stop();
        QSignalSpy changed(m_service.get(), &NotificationService::authorizedChanged);
        const QList<BriefEvent> day{at(QStringLiteral("Review"), kHour)};
        plan(day);
        QVERIFY(!m_service->authorized());
        QVERIFY(planned().isEmpty());

        QVERIFY(m_server->start());
        plan(day);
        QVERIFY(m_service->authorized());
        // Two plans but one signal: the failed attempt left the state at false, so only the change
        // to true is announced.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(planned(), QStringList{entry(day[0], kHour - 5 * kMinute)});
    }

    // The reminder is due at +300 and the meeting starts at +600. Waking at +420 falls between
    // them and shows it late, with its usual text; at +660 the meeting has begun and it is
    // dropped.
    void wakeWithTheClockMovedOn_data()
    {
        QTest::addColumn<double>("wokeAt"); // seconds after 10:00
        QTest::addColumn<QStringList>("expected");
        // Standup at 10:10 (reminder 10:05), Review at 12:00.
        QTest::newRow("slept through the reminder, not the meeting")
            << 7 * kMinute << QStringList{"Standup: Starts in 5 min"};
        QTest::newRow("slept into the meeting") << 11 * kMinute << QStringList();
    }

    void wakeWithTheClockMovedOn()
    {
        QFETCH(double, wokeAt);
        QFETCH(QStringList, expected);

        const QList<BriefEvent> day{at(QStringLiteral("Standup"), 10 * kMinute),
                                    at(QStringLiteral("Review"), 2 * kHour)};
        plan(day);
        m_now = kTen + wokeAt; // the alarm never came: the machine was asleep
        m_wake.wake();
        QTRY_COMPARE(m_center->deliveriesInFlight(), 0);
        QCOMPARE(shown(), expected);
        const QStringList review{entry(day[1], 2 * kHour - 5 * kMinute)};
        QCOMPARE(planned(), review);
        // The alarm has to be armed again for Review at +6900, or the rest of the day would stay
        // silent after a wake.
        QCOMPARE(m_alarm.armedAt, kTen + 2 * kHour - 5 * kMinute);

        // The refresh that follows a wake plans the same day again: nothing twice.
        plan(day);
        QCOMPARE(planned(), review);
        QCOMPARE(shown(), expected);
    }
};

// A QCoreApplication is enough: it supplies the event loop that D-Bus needs without asking for a
// display.
QTEST_GUILESS_MAIN(ServiceTest)
#include "service_test.moc"
