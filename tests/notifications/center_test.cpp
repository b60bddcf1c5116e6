// The notification centre against a notification server of our own: what it sends the
// server, that it fires by the wall clock with one alarm for the next request, what a sleep
// or a clock change does to a pending request, which clicks count, and no server at all.
// The real alarm on the real clock is exercised once, by the program test.

#include "manual_alarm.h"
#include "notifications/desktop_notification_center.h"
#include "support/briefings.h"
#include "support/coro_wait.h"
#include "support/fake_notification_server.h"
#include "support/sandbox.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace pinnet;
using namespace pinnet::test;
using namespace std::chrono_literals;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kUrl1 = QStringLiteral("https://meet.example.org/one");
const QString kUrl2 = QStringLiteral("https://meet.example.org/two");

// Builds a request whose title equals its identifier, so the summaries the server receives can be
// compared with identifiers directly. The delay is in seconds and counts from the moment the
// request is added.
NotificationRequest request(const QString &id, double delay, const QString &url = {},
                            std::optional<Instant> notAfter = {})
{
    NotificationRequest r;
    r.identifier = id;
    r.title = id;
    r.body = QStringLiteral("Starts in 5 min");
    // Tests for null, not empty: the default argument leaves the key out of userInfo altogether,
    // while an empty but non-null string would still be inserted.
    if (!url.isNull()) r.userInfo.insert(QStringLiteral("meetingUrl"), url);
    r.delay = delay;
    r.notAfter = notAfter;
    return r;
}

// Sends ActionInvoked straight to the centre's connection from a client that is not the
// notification server, then waits for the bus to have passed it on: whatever the real server
// sends after this reaches the centre after it.
void strangerInvokes(uint id)
{
    const QString name = QStringLiteral("pinnet-test-stranger");
    {
        // A connection under its own name gets its own unique bus name, so the signal's sender
        // differs from the server's although path, interface and member are the same.
        QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QDBusMessage signal =
            QDBusMessage::createTargetedSignal(QDBusConnection::sessionBus().baseService(), kPath,
                                               kInterface, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        QVERIFY(stranger.send(signal));
        // A round trip to the bus daemon on the same connection. The daemon takes one connection's
        // messages in order, so its reply means the signal has already been routed.
        QVERIFY(stranger.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    }
    // Comes after the inner block because the connection closes only once no QDBusConnection
    // object refers to it any more.
    QDBusConnection::disconnectFromBus(name);
}

} // namespace

// Runs the centre on time the test controls: m_now is the clock it reads, ManualAlarm and
// ManualWake stand in for the system's events, and the fake server records what arrives over the
// real session bus. Each test gets fresh objects from init().
class CenterTest : public QObject
{
    Q_OBJECT

private:
    Instant m_now = kTen;
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<ManualAlarm> m_alarm;
    std::unique_ptr<ManualWake> m_wake;
    // Declared last, so it is destroyed first: it is handed plain pointers to the alarm and the
    // wake source above.
    std::unique_ptr<DesktopNotificationCenter> m_center;

    void makeCenter(std::chrono::milliseconds timeout = 3000ms)
    {
        DesktopNotificationCenter::Options options;
        options.alarm = m_alarm.get();
        options.wake = m_wake.get();
        // Captures this, not the value, so assigning m_now moves the centre's time at once without
        // any event reaching it.
        options.clock = [this] { return m_now; };
        options.callTimeout = timeout;
        m_center =
            std::make_unique<DesktopNotificationCenter>(QDBusConnection::sessionBus(), options);
    }

    // Moves the wall clock to `at`, fires the alarm as the kernel would, and waits until the
    // server has answered whatever that handed to it.
    void fireAt(Instant at)
    {
        // The time must move before the alarm fires, because the centre checks its clock when the
        // alarm arrives and would find nothing due at the old time.
        m_now = at;
        m_alarm->fire();
        // Keeps the event loop running, which the D-Bus replies need, until no delivery is
        // outstanding. Without this wait the checks after fireAt() could run before the server has
        // the notification.
        QTRY_COMPARE(m_center->deliveriesInFlight(), 0);
    }

    QStringList pending() { return test::wait(m_center->pendingIdentifiers()); }

    QStringList summaries() const
    {
        QStringList out;
        for (const auto &n : m_server->notifications)
            out.append(n.summary);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // One CenterTest object runs all the tests, so the time left by the previous one has to be
        // put back.
        m_now = kTen;
        m_server = std::make_unique<FakeNotificationServer>();
        QVERIFY(m_server->start());
        m_alarm = std::make_unique<ManualAlarm>();
        m_wake = std::make_unique<ManualWake>();
        makeCenter();
    }

    void cleanup()
    {
        // The centre goes first, while the server, alarm and wake source it works with still
        // exist.
        m_center.reset();
        m_server.reset();
    }

    // The body column is what the request carries and sentBody what the server must receive; they
    // differ only where the server reads markup.
    void notifyCall_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("sentBody");

        // Actions are a flat list of key and label in turn, so each button takes two entries.
        const QStringList open{QStringLiteral("default"), QStringLiteral("Open")};
        const QStringList withJoin = open + QStringList{"join", "Join"};
        const QString plain = QStringLiteral("Starts in 5 min \u00B7 Room 4");
        QTest::newRow("every capability, web link") << FakeNotificationServer::allCapabilities()
                                                    << kUrl1 << plain << withJoin << true << plain;
        // Without the "actions" capability the Join button is left out, but the default action, a
        // click on the notification itself, is still sent.
        QTest::newRow("no buttons")
            << QStringList{"body", "sound"} << kUrl1 << plain << open << true << plain;
        QTest::newRow("no sound") << QStringList{"actions", "body"} << kUrl1 << plain << withJoin
                                  << false << plain;
        // A link that is not a web address gives the same actions as no link at all.
        QTest::newRow("script link: no join button")
            << FakeNotificationServer::allCapabilities() << QStringLiteral("javascript:alert(1)")
            << plain << open << true << plain;
        QTest::newRow("no link") << FakeNotificationServer::allCapabilities() << QString() << plain
                                 << open << true << plain;
        // A location is text, not markup, on a server that would read markup in the body.
        QTest::newRow("markup server, R&D <lab>")
            << QStringList{"body", "body-markup"} << QString()
            << QStringLiteral("Starts in 5 min \u00B7 R&D <lab>") << open << false
            << QStringLiteral("Starts in 5 min \u00B7 R&amp;D &lt;lab&gt;");
        // Without "body-markup" the text goes out unchanged; escaped here, the user would read a
        // literal &amp;amp; instead of the ampersand.
        QTest::newRow("plain server, R&D <lab>")
            << QStringList{"body"} << QString()
            << QStringLiteral("Starts in 5 min \u00B7 R&D <lab>") << open << false
            << QStringLiteral("Starts in 5 min \u00B7 R&D <lab>");
    }

    void notifyCall()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, url);
        QFETCH(QString, body);
        QFETCH(QStringList, actions);
        QFETCH(bool, sound);
        QFETCH(QString, sentBody);

        // Set before the request is added, so the list the server reports for this delivery is the
        // row's.
        m_server->capabilities = capabilities;
        NotificationRequest r = request(QStringLiteral("Design review | all hands"), 60, url);
        r.body = body;
        m_center->add(r);
        fireAt(kTen + 60);

        QCOMPARE(m_server->notifications.size(), 1);
        const auto &n = m_server->notifications.constFirst();
        QCOMPARE(n.appName, QStringLiteral("Pinnet"));
        // Zero asks for a new notification instead of replacing one already shown.
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.appIcon, QStringLiteral("pinnet"));
        QCOMPARE(n.summary, QStringLiteral("Design review | all hands"));
        QCOMPARE(n.body, sentBody);
        QCOMPARE(n.actions, actions);
        QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("pinnet"));
        // A missing hint reads as an empty string, so this line also proves that no sound is asked
        // for in the rows without the capability.
        QCOMPARE(n.hints.value(QStringLiteral("sound-name")).toString(),
                 sound ? QStringLiteral("message-new-instant") : QString());
        // Minus one leaves the display time to the server.
        QCOMPARE(n.expireTimeout, -1);
    }

    void oneAlarmForTheNextRequest()
    {
        m_center->add(request(QStringLiteral("late"), 600));
        m_center->add(request(QStringLiteral("soon"), 60));
        // The order is by fire time, not by when the requests were added.
        QCOMPARE(pending(), (QStringList{"soon", "late"}));
        // "late" was added first, so adding "soon" had to move the alarm forward from 600 to 60
        // seconds.
        QCOMPARE(m_alarm->armedAt, kTen + 60);

        // An alarm that comes a moment early shows nothing and is armed again.
        fireAt(kTen + 59.5);
        QVERIFY(m_server->notifications.isEmpty());
        // ManualAlarm clears armedAt before it emits fired(), so a value here shows that the
        // centre armed it anew.
        QCOMPARE(m_alarm->armedAt, kTen + 60);

        fireAt(kTen + 60);
        QCOMPARE(summaries(), QStringList{"soon"});
        QCOMPARE(m_alarm->armedAt, kTen + 600);

        m_center->removePending({QStringLiteral("late")});
        // With nothing left to wait for, the alarm is disarmed rather than left at the removed
        // request's time.
        QVERIFY(!m_alarm->armedAt);
    }

    void addingAgainReplacesFromNow()
    {
        NotificationRequest first = request(QStringLiteral("standup"), 100);
        first.title = QStringLiteral("old title");
        m_center->add(first);
        // The second delay counts from here: 50 + 100 gives 150 seconds, where the first request
        // would have fired at 100.
        m_now = kTen + 50;
        NotificationRequest second = request(QStringLiteral("standup"), 100);
        second.title = QStringLiteral("new title");
        m_center->add(second);

        QCOMPARE(pending(), QStringList{"standup"});
        QCOMPARE(m_center->fireTime(QStringLiteral("standup")), kTen + 150);
        QCOMPARE(m_alarm->armedAt, kTen + 150);
        fireAt(kTen + 150);
        // One summary shows that the new request took the old one's place; with both kept, the old
        // title would appear too.
        QCOMPARE(summaries(), QStringList{"new title"});
        QVERIFY(pending().isEmpty());
    }

    void removeSomeOrAll()
    {
        for (const char *id : {"a", "b", "c"})
            m_center->add(request(QString::fromLatin1(id), 60));
        // An identifier that is not pending is passed over and does not stop the others from being
        // removed.
        m_center->removePending({"a", "c", "not pending"});
        QCOMPARE(pending(), QStringList{"b"});
        // All three were due at the same time, so the alarm must stay as long as one of them
        // remains.
        QCOMPARE(m_alarm->armedAt, kTen + 60);
        m_center->removeAllPending();
        QVERIFY(pending().isEmpty());
        QVERIFY(!m_alarm->armedAt);
    }

    void wallClockMoves_data()
    {
        QTest::addColumn<bool>("wake"); // else the alarm reports the clock was set
        QTest::addColumn<double>("to"); // seconds after 10:00
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("stillPending");

        // "a": reminder 10:05, meeting 10:10; "b": reminder 11:00, meeting 11:05.
        QTest::newRow("woke before the meeting")
            << true << 7 * kMinute << QStringList{"a"} << QStringList() << QStringList{"b"};
        // 10:12 is past the 10:10 limit of "a", so it is dropped instead of announcing a meeting
        // that has already begun.
        QTest::newRow("woke once it had begun")
            << true << 12 * kMinute << QStringList() << QStringList{"a"} << QStringList{"b"};
        // At 12:00 both limits, 10:10 and 11:05, have passed.
        QTest::newRow("woke after both")
            << true << 2 * kHour << QStringList() << QStringList{"a", "b"} << QStringList();
        QTest::newRow("woke early")
            << true << 2 * kMinute << QStringList() << QStringList() << QStringList{"a", "b"};
        QTest::newRow("clock set forward")
            << false << 7 * kMinute << QStringList{"a"} << QStringList() << QStringList{"b"};
        // At 9:00 nothing is due, and the requests wait for their old wall-clock times.
        QTest::newRow("clock set back an hour")
            << false << -kHour << QStringList() << QStringList() << QStringList{"a", "b"};
    }

    void wallClockMoves()
    {
        QFETCH(bool, wake);
        QFETCH(double, to);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, stillPending);

        // Due at 10:05 and worth showing until 10:10; "b" below is due at 11:00 with a limit of
        // 11:05.
        m_center->add(request(QStringLiteral("a"), 5 * kMinute, {}, kTen + 10 * kMinute));
        m_center->add(request(QStringLiteral("b"), kHour, {}, kTen + kHour + 5 * kMinute));
        // Created before the clock moves, since a spy records only signals emitted after it is
        // attached.
        QSignalSpy droppedSpy(m_center.get(), &DesktopNotificationCenter::dropped);

        m_now = kTen + to;
        if (wake)
            m_wake->wake();
        else
            m_alarm->clockSet();
        QTRY_COMPARE(m_center->deliveriesInFlight(), 0);

        QCOMPARE(summaries(), shown);
        QStringList droppedIds;
        for (const auto &args : droppedSpy)
            droppedIds.append(args.at(0).toString());
        QCOMPARE(droppedIds, dropped);
        QCOMPARE(pending(), stillPending);
        // Still by the wall clock: a clock set back leaves the reminder at 10:05.
        const std::optional<Instant> next =
            stillPending.isEmpty() ? std::nullopt : m_center->fireTime(stillPending.first());
        // With nothing pending both sides are unset, so this also checks that the alarm was
        // disarmed.
        QCOMPARE(m_alarm->armedAt, next);
        // Seen from 9:00 the reminder is now 65 minutes away; a delay counted afresh would have
        // armed 9:05.
        if (!wake && to < 0) QCOMPARE(m_alarm->armedAt, kTen + 5 * kMinute);
    }

    // The first two rows click "one" and expect its link. The others click it in a way that must
    // be ignored and then click "two", so only the second link may appear.
    void click_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("on the body") << "default" << QStringList{kUrl1};
        QTest::newRow("on the join button") << "join" << QStringList{kUrl1};
        QTest::newRow("an id we never sent") << "unknown" << QStringList{kUrl2};
        QTest::newRow("after it was closed") << "closed" << QStringList{kUrl2};
        QTest::newRow("sent by another client") << "stranger" << QStringList{kUrl2};
    }

    void click()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, opened);

        QStringList got;
        // The list is captured by reference, so no response may arrive after the slot returns;
        // cleanup() destroys the centre next.
        connect(m_center.get(), &NotificationCenter::responseReceived, this,
                [&](const QVariantMap &info) {
                    got.append(info.value(QStringLiteral("meetingUrl")).toString());
                });
        m_center->add(request(QStringLiteral("one"), 60, kUrl1));
        // One second apart, so both are due at the single alarm while their fire times still fix
        // which is first.
        m_center->add(request(QStringLiteral("two"), 61, kUrl2));
        fireAt(kTen + 61);
        QCOMPARE(m_server->notifications.size(), 2);
        const uint one = m_server->notifications.at(0).id;
        const uint two = m_server->notifications.at(1).id;

        if (what == QLatin1String("default") || what == QLatin1String("join")) {
            m_server->invokeAction(one, what);
        } else {
            // The sum is larger than either id, so it can match neither.
            if (what == QLatin1String("unknown")) m_server->invokeAction(one + two + 7, "default");
            if (what == QLatin1String("closed")) {
                m_server->close(one);
                m_server->invokeAction(one, QStringLiteral("default"));
            }
            // The id is a live one, so only the sender tells this click from a real one.
            if (what == QLatin1String("stranger")) strangerInvokes(one);
            // Sent after the above by the same server: once this is in, so is all that was.
            m_server->invokeAction(two, QStringLiteral("default"));
        }
        // Had the ignored click counted, the list would start with the first link and never equal
        // the expected one.
        QTRY_COMPARE(got, opened);
    }

    void restartedServerOwnsOnlyItsOwnIds()
    {
        QStringList got;
        connect(m_center.get(), &NotificationCenter::responseReceived, this,
                [&](const QVariantMap &info) {
                    got.append(info.value(QStringLiteral("meetingUrl")).toString());
                });
        m_center->add(request(QStringLiteral("one"), 60, kUrl1));
        m_center->add(request(QStringLiteral("two"), 61, kUrl2));
        fireAt(kTen + 61);
        QCOMPARE(m_server->notifications.size(), 2);

        // A new server hands out its ids from 1 again.
        m_server = std::make_unique<FakeNotificationServer>();
        // The assignment above has already destroyed the old server, so only the new one is left
        // to start.
        QVERIFY(m_server->start());
        const QString kNew = QStringLiteral("https://meet.example.org/new");
        m_center->add(request(QStringLiteral("three"), 60, kNew));
        // The clock stood at 61 seconds when "three" was added, so its 60 seconds end at 121.
        fireAt(kTen + 121);
        QCOMPARE(m_server->notifications.size(), 1);

        // The new server has given out only id 1. If the centre still remembered the old ids, this
        // click would open the second link.
        m_server->invokeAction(2, QStringLiteral("default")); // the old server's "two"
        // This id also belonged to the old server's "one", so it must now lead to the new link and
        // not to the first.
        m_server->invokeAction(m_server->notifications.constFirst().id, QStringLiteral("default"));
        QTRY_COMPARE(got, QStringList{kNew});
    }

    void authorization_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("granted");
        QTest::newRow("a server answers") << "running" << true;
        QTest::newRow("no server on the bus") << "absent" << false;
        // This server is present on the bus, so only the call timeout can end the wait.
        QTest::newRow("a server that never answers") << "hangs" << false;
    }

    void authorization()
    {
        QFETCH(QString, server);
        QFETCH(bool, granted);

        if (server == QLatin1String("absent")) m_server->stop();
        m_server->answersServerInformation = server != QLatin1String("hangs");
        // Replaces the centre from init(), whose 3000 ms timeout would make the silent server's
        // row slow.
        makeCenter(200ms);

        // The question is asked without blocking: the event loop runs while it is out.
        bool loopRan = false;
        // A zero timer fires only from the event loop, so a call that blocked until its answer
        // would leave the flag unset.
        QTimer::singleShot(0, this, [&] { loopRan = true; });
        QCOMPARE(test::wait(m_center->requestAuthorization()), granted);
        QVERIFY(loopRan);
    }

    void serverGoneAtDelivery()
    {
        QSignalSpy failed(m_center.get(), &DesktopNotificationCenter::deliveryFailed);
        m_center->add(request(QStringLiteral("lost"), 60));
        // Stopped after the request was accepted, so the loss is found only at delivery.
        m_server->stop();
        fireAt(kTen + 60);
        QCOMPARE(failed.size(), 1);
        // A failed delivery is reported once and the request is given up, not kept for another
        // try.
        QVERIFY(pending().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CenterTest)
#include "center_test.moc"
