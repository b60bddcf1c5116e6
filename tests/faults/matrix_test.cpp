// What the user sees when the server or the desktop misbehaves: the program wired as the
// shell wires it (settings, token store, client, state, tray item, reminders), one good
// briefing on show, then one fault. Each row checks the state and its message, that the last good
// briefing stays, the tray label, how many requests went out, and that the program keeps
// running: the next good answer is shown.

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "model/links.h"
#include "notifications/desktop_notification_center.h"
#include "notifications/notification_service.h"
#include "service/keychain_service.h"
#include "service/pinnet_service.h"
#include "support/briefing_json.h"
#include "support/coro_wait.h"
#include "support/fake_notification_server.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "support/test_server.h"
#include "ui/menubar/tray_controller.h"
#include "ui/panel/event_row.h"
#include "ui/panel/menu_bar_view.h"
#include "ui/panel/panel_context.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>

using namespace pinnet;
using test::TestServer;
using namespace std::chrono_literals;
using Answer = TestServer::Answer;

Q_DECLARE_METATYPE(pinnet::test::TestServer::Answer)

namespace {

const QString kToken = QStringLiteral("fault-matrix-token");
const QString kNotConfigured = QStringLiteral("Not configured \u2014 open Settings");
const QString kInvalid = QStringLiteral("Invalid response from server");
const QString kTimedOut = QStringLiteral("Socket operation timed out");
const QString kErrorIcon = QStringLiteral("calendar.badge.exclamationmark");

// Stand-ins for 15 s without data and 30 s for a whole exchange.
constexpr auto kWithoutData = 300ms;
constexpr auto kWhole = 800ms;

// A day with nothing close: the label shows habits, done of total.
QByteArray day(const QString &date, int done, int total = 5,
               const QJsonArray &events = QJsonArray())
{
    QJsonObject b = test::minimalBriefing();
    b.insert("date", date);
    b.insert("eventsToday", events);
    b.insert("habits", QJsonObject{{"done", done}, {"total", total}, {"items", QJsonArray()}});
    b.insert("chores", QJsonObject{{"count", 4}, {"top", QJsonArray()}});
    b.insert("focus", QJsonObject{{"productiveShare", 0.42}});
    return test::bytes(b);
}

// A 200 written straight to the socket, uncompressed unless `encoding` says otherwise.
Answer plain(const QByteArray &body, const QByteArray &encoding = {})
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n";
    if (!encoding.isEmpty()) head += "Content-Encoding: " + encoding + "\r\n";
    return Answer::rawBytes(head + "\r\n" + body);
}

enum class Fault {
    answer,          // the server answers with the row's answer, every time
    serverDown,      // nothing listens at the endpoint
    otherOrigin,     // a redirect to another server, which would answer
    sameOrigin,      // a redirect to another path of the same server
    watcherRestart,  // the tray watcher goes away and a new one comes
    noLogind,        // no system bus, so no wake signal
    wrongTypes,      // a hand-edited settings file with values of the wrong type
    unsafeLinks,     // file: and javascript: links from the server
    noNotifications, // no notification server on the bus, then one that starts
    noSecretService,
    lockedKeyring,
    silentKeyring, // locked, and its daemon stopped: a call waits as for a password prompt
};

// A private session bus with nothing to activate on it, as a desktop without a Secret
// Service has.
class PrivateBus
{
public:
    explicit PrivateBus(const QString &folder)
    {
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(folder)
                .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + config.fileName()});
        if (!m_daemon.waitForStarted()) return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The child's side of the keyring rows: the real keyring store, in a process whose session
// bus is one the parent chose, with a heartbeat on the main thread.
int runKeyringChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config;
    TestServer server;
    server.setDefault(Answer::json(200, day(QStringLiteral("good"), 3)));
    Settings settings(config.filePath(QStringLiteral("pinnet.conf")));
    settings.setValue(Keys::endpointURL, server.url(QStringLiteral("/api/briefing")));
    PinnetService service(KeychainService::shared(), {[](auto) -> QCoro::Task<> { co_return; }});
    AppState::Options options;
    options.startAtOnce = false;
    AppState state({settings, KeychainService::shared(), service}, std::move(options));

    int beats = 0;
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&beats] { ++beats; });
    heart.start(10ms);
    bool finished = false;
    auto run = [](AppState &s, bool &done) -> QCoro::Task<> {
        co_await s.refresh();
        done = true;
    };
    auto refresh = run(state, finished);
    // The keyring may answer at once, fail, or wait for a password prompt nobody sees:
    // either way the main thread goes on beating.
    while (!finished && beats < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int beatsAtEnd = beats;
    while (beats < beatsAtEnd + 20) // and still does once the refresh is over
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("finished=%d\nbeats=%d\nrequests=%d\nmessage=%s\n", finished ? 1 : 0, beats,
                int(server.requests().size()), state.state().message().toUtf8().constData());
    std::fflush(stdout);
    std::_Exit(0); // a keyring call may still hang on its worker thread
}

} // namespace

class FaultMatrixTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Settings> m_settings;
    test::MemoryTokenStore m_tokens;
    std::unique_ptr<PinnetService> m_service;
    std::unique_ptr<WakeMonitor> m_wake;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<DesktopNotificationCenter> m_center;
    std::unique_ptr<NotificationService> m_reminders;
    QList<QUrl> m_opened; // what reached the desktop's URL opener
    QProcess m_newWatcher;

    static Instant now() { return 1'700'000'000.0; }

    QString endpoint() const { return m_server->url(QStringLiteral("/api/briefing")); }
    QString trayText() const { return m_tray->item().label(); }

    void build(bool withLogind = false)
    {
        PinnetService::Options client;
        client.sleeper = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        client.withoutData = kWithoutData;
        client.whole = kWhole;
        m_service = std::make_unique<PinnetService>(m_tokens, std::move(client));
        AppState::Options options;
        options.sleeper = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        options.clock = [] { return 1'700'000'000.0; };
        options.minute = 1h; // no poll tick during a row
        if (!withLogind) {
            m_wake = std::make_unique<WakeMonitor>();
            options.wake = m_wake.get();
        }
        options.startAtOnce = withLogind; // the default wake monitor comes with polling
        m_state = std::make_unique<AppState>(AppState::Services{*m_settings, m_tokens, *m_service},
                                             std::move(options));
        m_ticker = std::make_unique<Ticker>([] { return 1'700'000'000.0; }, 1h);
        m_tray = std::make_unique<TrayController>(*m_state, *m_ticker, *m_settings);
        // The reminders, on the sandbox's bus, which has no notification server of its own.
        DesktopNotificationCenter::Options centre;
        centre.wake = m_wake.get();
        centre.clock = &now;
        centre.callTimeout = 500ms;
        m_center =
            std::make_unique<DesktopNotificationCenter>(QDBusConnection::sessionBus(), centre);
        m_reminders = std::make_unique<NotificationService>(
            NotificationService::Services{*m_settings, *m_center,
                                          [this](const QUrl &url) { m_opened.append(url); }},
            &now);
        m_state->setBriefingSink(m_reminders.get());
    }

    void refresh() { test::wait(m_state->refresh()); }

    // The row's output of a child run on its own session bus, as "key=value" pairs.
    QMap<QString, QString> runChild(const QString &busAddress, const QString &runtimeDir)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PINNET_FAULTS_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000)) child.kill(); // a freeze shows as no output
        QMap<QString, QString> out;
        for (const QString &pair : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0) out.insert(pair.left(eq), pair.mid(eq + 1).trimmed());
        }
        return out;
    }

    void keyringRow(Fault kind, const QString &message)
    {
        const bool locked = kind != Fault::noSecretService;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        PrivateBus bus(folder.path());
        QVERIFY(!bus.address().isEmpty());
        QProcess keyring;
        if (locked) {
            // A keyring of its own on that bus, holding a token, then locked.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
            env.insert(QStringLiteral("HOME"), folder.path());
            env.insert(QStringLiteral("XDG_DATA_HOME"), folder.path());
            keyring.setProcessEnvironment(env);
            keyring.start(QStringLiteral("gnome-keyring-daemon"),
                          {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                           QStringLiteral("--components=secrets")});
            QVERIFY(keyring.waitForStarted());
            keyring.write("throwaway\n");
            keyring.closeWriteChannel();
            const auto run = [&env](const QString &program, const QStringList &args,
                                    const QByteArray &input = {}) {
                QProcess p;
                p.setProcessEnvironment(env);
                p.start(program, args);
                p.waitForStarted();
                p.write(input);
                p.closeWriteChannel();
                p.waitForFinished(20000);
                return p.exitCode();
            };
            // Wait for the Secret Service to be on the bus.
            QTRY_COMPARE_WITH_TIMEOUT(
                run(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.secrets"),
                     QStringLiteral("/org/freedesktop/secrets"),
                     QStringLiteral("org.freedesktop.DBus.Peer.Ping")}),
                0, 10000);
            QCOMPARE(run(QStringLiteral("secret-tool"),
                         {QStringLiteral("store"), QStringLiteral("--label=Pinnet API token"),
                          QStringLiteral("service"), QStringLiteral("com.pinnet.app"),
                          QStringLiteral("account"), QStringLiteral("briefingToken")},
                         kToken.toUtf8()),
                     0);
            QCOMPARE(
                run(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.secrets"),
                     QStringLiteral("/org/freedesktop/secrets"),
                     QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                     QStringLiteral("array:objpath:/org/freedesktop/secrets/aliases/default")}),
                0);
        }
        if (kind == Fault::silentKeyring) ::kill(pid_t(keyring.processId()), SIGSTOP);
        const QMap<QString, QString> out = runChild(bus.address(), folder.path());
        if (kind == Fault::silentKeyring) ::kill(pid_t(keyring.processId()), SIGCONT);
        keyring.kill();
        keyring.waitForFinished();

        qInfo().noquote() << "the program on its own bus:" << out.value("finished") << "finished,"
                          << out.value("beats") << "beats," << out.value("message");
        QVERIFY2(out.contains(QStringLiteral("beats")), "the program froze");
        // The main thread went on while the keyring was asked, and after.
        QVERIFY(out.value(QStringLiteral("beats")).toInt() >= 20);
        if (kind == Fault::silentKeyring) {
            // Still waiting for the keyring after a hundred beats, and never frozen.
            QCOMPARE(out.value(QStringLiteral("finished")), QStringLiteral("0"));
            QVERIFY(out.value(QStringLiteral("beats")).toInt() >= 120);
        } else if (!locked) {
            QCOMPARE(out.value(QStringLiteral("finished")), QStringLiteral("1"));
            QCOMPARE(out.value(QStringLiteral("message")), message);
            QCOMPARE(out.value(QStringLiteral("requests")), QStringLiteral("0"));
        } else if (out.value(QStringLiteral("finished")) == QLatin1String("1")) {
            // A locked keyring that cannot ask for its password has no token to give.
            QCOMPARE(out.value(QStringLiteral("message")), message);
            QCOMPARE(out.value(QStringLiteral("requests")), QStringLiteral("0"));
        } // else still waiting for a prompt nobody answers, and not frozen
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No system bus anywhere in this process: the wake monitor must cope.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pinnet-faults-no-logind");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        if (m_newWatcher.state() != QProcess::NotRunning) {
            m_newWatcher.kill();
            m_newWatcher.waitForFinished();
        }
    }

    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TestServer>();
        m_settings = std::make_unique<Settings>(m_config->filePath(QStringLiteral("pinnet.conf")));
        m_settings->setValue(Keys::endpointURL, endpoint());
        m_tokens.stored = kToken;
    }

    void cleanup()
    {
        m_opened.clear();
        m_state.reset(); // hands no briefing to the reminders any more
        m_reminders.reset();
        m_center.reset();
        m_tray.reset();
        m_ticker.reset();
        m_state.reset();
        m_wake.reset();
        m_service.reset();
        m_settings.reset();
        m_server.reset();
    }

    void userSeesWhatHappened_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("requests");    // -1: not counted
        QTest::addColumn<QString>("message"); // null: loaded; empty: any text
        QTest::addColumn<QString>("shown");   // lastGood's date afterwards
        QTest::addColumn<QString>("label");   // the tray text afterwards

        const int answer = int(Fault::answer);
        const QString good = QStringLiteral("good");
        const QString habits = QStringLiteral("3/5");
        QJsonObject badDate = test::minimalBriefing();
        badDate.insert("eventsToday",
                       QJsonArray{test::event("Standup", "2024-05-01", "2024-05-01T10:00:00Z")});
        QByteArray badUtf8 = day(QStringLiteral("good"), 3);
        badUtf8.replace("\"good\"", "\"go\xff\xfe od\"");

        QTest::newRow("server down")
            << int(Fault::serverDown) << Answer() << -1 << QString("") << good << habits;
        QTest::newRow("5xx three times")
            << answer << Answer::json(503) << 3 << "Server error (503)" << good << habits;
        QTest::newRow("bare 429") << answer << Answer::json(429) << 3 << "Server error (429)"
                                  << good << habits;
        QTest::newRow("401") << answer << Answer::json(401, R"({"error":"no"})") << 1
                             << "Token rejected (401)" << good << habits;
        QTest::newRow("4xx with error")
            << answer << Answer::json(422, R"({"error":"Briefing is switched off"})") << 1
            << "Briefing is switched off" << good << habits;
        QTest::newRow("4xx without error") << answer << Answer::html(404, "<h1>Not Found</h1>") << 1
                                           << "Server error (404)" << good << habits;
        QTest::newRow("silence past the limit")
            << answer << Answer::json(200, day(QStringLiteral("late"), 1)).after(3s) << 3
            << kTimedOut << good << habits;
        QTest::newRow("body trickled past the limit")
            << answer << Answer::trickled(day(QStringLiteral("slow"), 1), 40ms) << 3 << kTimedOut
            << good << habits;
        QTest::newRow("reset in the body")
            << answer
            << Answer::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Content-Length: 4000\r\n\r\n{\"date\":\"cut")
            << 3 << QString("") << good << habits;
        QTest::newRow("not JSON") << answer << Answer::html(200, "<html>maintenance</html>") << 1
                                  << kInvalid << good << habits;
        QTest::newRow("wrong types")
            << answer
            << Answer::json(200,
                            test::bytes(test::with(test::minimalBriefing(), "habits.done", "3")))
            << 1 << kInvalid << good << habits;
        QTest::newRow("bad dates")
            << answer << Answer::json(200, test::bytes(badDate)) << 1 << kInvalid << good << habits;
        // Written as it is: the test server would spend longer compressing it than the limit.
        const QByteArray huge = QByteArray(10 << 20, ' ') + day("huge", 1);
        QTest::newRow("10 MB body") << answer << plain(huge) << 1 << kInvalid << good << habits;
        // 10 MB once inflated, from a body of a few kilobytes.
        QTest::newRow("10 MB inflated") << answer << plain(qCompress(huge, 9).mid(4), "deflate")
                                        << 1 << kInvalid << good << habits;
        QTest::newRow("invalid UTF-8")
            << answer << Answer::json(200, badUtf8) << 1 << kInvalid << good << habits;
        QTest::newRow("redirect to another origin")
            << int(Fault::otherOrigin) << Answer() << 1 << "Server error (302)" << good << habits;
        QTest::newRow("redirect within the origin")
            << int(Fault::sameOrigin) << Answer() << 2 << QString() << QStringLiteral("moved")
            << QStringLiteral("1/2");
        QTest::newRow("tray watcher restarts")
            << int(Fault::watcherRestart) << Answer() << 0 << QString() << good << habits;
        QTest::newRow("no logind")
            << int(Fault::noLogind) << Answer() << 0 << QString() << good << habits;
        QTest::newRow("settings of the wrong type")
            << int(Fault::wrongTypes) << Answer() << 0 << QString() << good << habits;
        QTest::newRow("file: and javascript: links")
            << int(Fault::unsafeLinks) << Answer() << 1 << QString() << QStringLiteral("links")
            << QStringLiteral("Join me");
        QTest::newRow("no notification server") << int(Fault::noNotifications) << Answer() << 2
                                                << QString() << QStringLiteral("meeting") << habits;
        QTest::newRow("no Secret Service") << int(Fault::noSecretService) << Answer() << 0
                                           << kNotConfigured << QString() << QString();
        QTest::newRow("locked keyring") << int(Fault::lockedKeyring) << Answer() << 0
                                        << kNotConfigured << QString() << QString();
        QTest::newRow("keyring that does not answer")
            << int(Fault::silentKeyring) << Answer() << 0 << QString("") << QString() << QString();
    }

    void userSeesWhatHappened()
    {
        QFETCH(int, fault);
        QFETCH(Answer, answer);
        QFETCH(int, requests);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, label);
        const Fault kind = Fault(fault);

        // Checked in a program of their own, on a session bus of their own.
        if (kind == Fault::noSecretService || kind == Fault::lockedKeyring ||
            kind == Fault::silentKeyring) {
            keyringRow(kind, message);
            return;
        }

        if (kind == Fault::wrongTypes) {
            QFile file(m_settings->filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nendpointURL=" + endpoint().toUtf8() +
                       "\nrefreshMinutes=ten\nnotifyBeforeMeetings=maybe\nmenuBarAmbient=42\n"
                       "section.collapsed.events=1\n");
            file.close();
        }

        // A good briefing on show first.
        m_server->setDefault(Answer::json(200, day(QStringLiteral("good"), 3)));
        build(kind == Fault::noLogind);
        if (kind == Fault::noLogind)
            QTRY_VERIFY(m_state->lastGood().has_value()); // polling started by itself
        else
            refresh();
        QCOMPARE(m_state->state().kind(), LoadState::Kind::loaded);
        QCOMPARE(trayText(), QStringLiteral("3/5"));
        m_server->clear();

        // The fault.
        std::unique_ptr<TestServer> other;
        switch (kind) {
        case Fault::answer:
            m_server->setDefault(answer);
            refresh();
            break;
        case Fault::sameOrigin:
            m_server->enqueue(Answer::redirect(m_server->url(QStringLiteral("/v2")), 301));
            m_server->setDefault(Answer::json(200, day(QStringLiteral("moved"), 1, 2)));
            refresh();
            break;
        case Fault::serverDown: {
            TestServer gone;
            m_settings->setValue(Keys::endpointURL, gone.url(QStringLiteral("/api/briefing")));
        } // nothing listens there any more
            refresh();
            break;
        case Fault::otherOrigin:
            other = std::make_unique<TestServer>();
            other->setDefault(Answer::json(200, day(QStringLiteral("elsewhere"), 0)));
            m_server->setDefault(Answer::redirect(other->url(QStringLiteral("/api/briefing"))));
            refresh();
            QVERIFY(other->requests().isEmpty()); // the token never went there
            break;
        case Fault::watcherRestart: {
            auto *bus = QDBusConnection::sessionBus().interface();
            const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
            const uint pid = bus->servicePid(watcher).value();
            QVERIFY(pid > 0);
            // The item registers in its own time after it is made.
            QTRY_VERIFY_WITH_TIMEOUT(m_tray->item().isRegisteredWithWatcher(), 10000);
            ::kill(pid_t(pid), SIGTERM);
            QTRY_VERIFY(!bus->isServiceRegistered(watcher).value());
            m_newWatcher.start(QStringLiteral("status-notifier-watcher"), QStringList());
            QVERIFY(m_newWatcher.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(watcher).value(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(m_tray->item().isRegisteredWithWatcher(), 10000);
            break;
        }
        case Fault::noLogind:
            break; // what matters is that the program above came up and polled
        case Fault::wrongTypes:
            QCOMPARE(m_state->pollIntervalMs(), 10 * 3600'000LL); // ten "minutes" of an hour
            QCOMPARE(m_settings->value(Keys::notifyBeforeMeetings), true);
            QCOMPARE(m_settings->value(Keys::collapsedEvents), false);
            break;
        case Fault::unsafeLinks: {
            QJsonArray events{
                test::event("Join me", "2023-11-14T22:00:00Z", "2023-11-14T23:00:00Z")};
            QJsonObject e = events[0].toObject();
            e.insert("meetingUrl", "javascript:alert(document.cookie)");
            events[0] = e;
            QJsonObject f =
                test::event("Open file", "2023-11-14T23:00:00Z", "2023-11-14T23:30:00Z");
            f.insert("meetingUrl", "file:///etc/passwd");
            events.append(f);
            m_server->setDefault(Answer::json(200, day(QStringLiteral("links"), 3, 5, events)));
            refresh();
            for (const BriefEvent &event : m_state->lastGood()->eventsToday)
                QVERIFY(!webLink(event.meetingUrl.value_or(QString())).has_value());
            m_settings->setValue(Keys::endpointURL, QStringLiteral("file:///etc/passwd"));
            QVERIFY(!m_state->dashboardURL().has_value());
            m_settings->setValue(Keys::endpointURL, QStringLiteral("javascript:alert(1)//"));
            QVERIFY(!m_state->dashboardURL().has_value());
            m_settings->setValue(Keys::endpointURL, endpoint());

            // The panel offers no join button for either.
            PanelContext context{*m_state, *m_ticker, *m_settings,
                                 [this](const QUrl &url) { m_opened.append(url); }, &now};
            MenuBarView panel(context);
            panel.rebuild();
            const QList<EventRow *> rows = panel.findChildren<EventRow *>();
            QCOMPARE(rows.size(), 2);
            for (EventRow *row : rows)
                QVERIFY(!row->joinButton());

            // A click on a reminder (whatever the notification server says it carried)
            // opens only a web link.
            for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", ""})
                Q_EMIT m_center->responseReceived(
                    QVariantMap{{QStringLiteral("meetingUrl"), QString::fromLatin1(link)}});
            QVERIFY(m_opened.isEmpty());
            Q_EMIT m_center->responseReceived(QVariantMap{
                {QStringLiteral("meetingUrl"), QStringLiteral("https://meet.example/x")}});
            QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://meet.example/x"))});
            break;
        }
        case Fault::noNotifications: {
            // A meeting in 45 minutes: not yet the label's, but one to be reminded of.
            const QJsonArray events{
                test::event("Review", "2023-11-14T22:58:20Z", "2023-11-14T23:30:00Z")};
            m_server->setDefault(Answer::json(200, day(QStringLiteral("meeting"), 3, 5, events)));
            refresh();
            // Nothing to show reminders with: not allowed, nothing planned, nothing said.
            QTRY_VERIFY(!m_reminders->authorized());
            QVERIFY(test::wait(m_center->pendingIdentifiers()).isEmpty());
            QCOMPARE(m_state->state().kind(), LoadState::Kind::loaded);

            // One starts (the user logs into a desktop that has one): the next plan finds it.
            test::FakeNotificationServer server;
            QVERIFY(server.start());
            refresh();
            QTRY_VERIFY(m_reminders->authorized());
            QTRY_COMPARE(test::wait(m_center->pendingIdentifiers()).size(), 1);
            break;
        }
        case Fault::noSecretService:
        case Fault::lockedKeyring:
        case Fault::silentKeyring:
            break;
        }

        if (message.isNull()) {
            QCOMPARE(m_state->state().kind(), LoadState::Kind::loaded);
        } else {
            QCOMPARE(m_state->state().kind(), LoadState::Kind::failed);
            if (message.isEmpty())
                QVERIFY(!m_state->state().message().isEmpty());
            else
                QCOMPARE(m_state->state().message(), message);
        }
        QCOMPARE(m_state->lastGood()->date, shown);
        QCOMPARE(trayText(), label);
        QVERIFY(m_tray->item().iconSymbol() != kErrorIcon);
        if (requests >= 0) QCOMPARE(int(m_server->requests().size()), requests);

        // And it keeps running: the next good answer is on show.
        m_settings->setValue(Keys::endpointURL, endpoint());
        m_server->clear();
        m_server->setDefault(Answer::json(200, day(QStringLiteral("recovered"), 4)));
        refresh();
        QCOMPARE(m_state->state().kind(), LoadState::Kind::loaded);
        QCOMPARE(m_state->lastGood()->date, QStringLiteral("recovered"));
        QCOMPARE(trayText(), QStringLiteral("4/5"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("PINNET_FAULTS_CHILD")) return runKeyringChild(argc, argv);
    QApplication app(argc, argv);
    FaultMatrixTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "matrix_test.moc"
