// AppState against a scripted server, with the token in memory: what a poll, a write action
// and a spending re-pull do to the state, in which order, and what they send.

#include "app/app_state.h"
#include "app/settings.h"
#include "service/pinnet_service.h"
#include "support/coro_wait.h"
#include "support/gate.h"
#include "support/manual_wake.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "support/test_server.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <limits>
#include <memory>

using namespace pinnet;
using test::Gate;
using test::TestServer;
using namespace std::chrono_literals;
using Answer = TestServer::Answer;
using Request = TestServer::Request;

namespace {

// init() puts this in the token store before each test, and notConfiguredSendsNothing() expects
// the same bytes in the x-api-key header.
const QString kToken = QStringLiteral("app-state-test-token");
// What refresh() reports without a token or endpoint. Write actions report a different text, the
// client's own "Endpoint URL or token not set", so the two messages also tell which check refused.
const QString kNotConfigured = QStringLiteral("Not configured \u2014 open Settings");

// Builds a briefing reply by joining strings. The date is not parsed by these tests, so they use
// it as a label ("first", "slow") to tell which reply the state holds. Nothing is escaped, so a
// label must not contain quotes or backslashes. Without the second argument the reply has no
// "spending" key at all, which is the case firstSpendingBlockEndsTheWait() starts from.
QByteArray briefingJson(const QString &date, std::optional<double> spendingGeneratedAt = {})
{
    QByteArray spending;
    // The block brings its own leading comma, so leaving it out still gives valid JSON. Seventeen
    // significant digits let a double survive the trip through text, which is why the tests can
    // compare generatedAt with 200.0 exactly.
    if (spendingGeneratedAt)
        spending = R"(,"spending":{"mtd":120.5,"sameDayLastMonth":100,"top":[],"asOf":"08:00",)"
                   R"("generatedAt":)" +
                   QByteArray::number(*spendingGeneratedAt, 'g', 17) + R"(,"stale":false})";
    return R"({"date":")" + date.toUtf8() +
           R"(","generatedAt":1,"eventsToday":[],"chores":{"count":0,"top":[]},)"
           R"("habits":{"done":0,"total":0,"items":[]},"focus":{})" +
           spending + "}";
}

// Lets a test hold a pause of the spending wait open.
class Release : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // destroyedMidFlight() emits this once the state is gone; the sleeper there awaits it in place
    // of a timer.
    void fired();
};

// Records the date of each briefing handed to it, in order. With a state set, it also records
// whether that state already showed the briefing, which can only be seen from inside the call, not
// after refresh() has finished.
class RecordingSink : public BriefingSink
{
public:
    void scheduleUpcoming(const Briefing &briefing) override
    {
        dates.append(briefing.date);
        if (state) {
            // What the state shows at the moment of the hand-over.
            loadedWhenHandedOver.append(state->state() == LoadState::loaded(briefing) &&
                                        state->lastGood() == briefing &&
                                        state->lastUpdated().has_value());
        }
    }
    QStringList dates;
    // Optional: tests that only care about the dates leave it null, and loadedWhenHandedOver then
    // stays empty.
    const AppState *state = nullptr;
    QList<bool> loadedWhenHandedOver;
};

// Drops the result, so that perform() can be returned from the same lambda as the operations that
// give a plain Task<>. The task is taken by value so that this coroutine owns it until it
// finishes.
QCoro::Task<> discard(QCoro::Task<bool> task)
{
    co_await task;
}

// Gives an empty string before the first successful poll, so a missing briefing shows up as a
// failed comparison and not as a read of an empty optional.
QString dateOf(const AppState &state)
{
    return state.lastGood() ? state.lastGood()->date : QString();
}

} // namespace

// Qt Test runs every test on one object of this class, with init() and cleanup() around each data
// row. Members therefore carry over from test to test unless init() resets them. Each test builds
// its own AppState on top of the shared service, token store and server.
class AppStateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<Settings> m_settings;
    // Tests change its `stored` member directly: a value means a token is saved, reset() means
    // there is none. It must stay declared before m_service, whose initializer uses it.
    test::MemoryTokenStore m_tokens;
    // Retry pauses of the client are not what is tested here.
    PinnetService m_service{m_tokens,
                            {[](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }}};
    std::unique_ptr<TestServer> m_server;
    // While closed, pass() holds the server thread that calls it, so a test can look at the state
    // with a request still unanswered. Opening it lets the held answers go.
    Gate m_gate;
    // The pauses the state asked for, in order. With the sleeper from quiet() none of them takes
    // real time.
    QList<std::chrono::milliseconds> m_sleeps;
    // The time the state sees, moved only by the tests. init() does not reset it: each row of
    // failedPollKeepsLastGood() adds 600, so checks must compare with m_now and not with the
    // starting number.
    Instant m_now = 1'700'000'000.0;

    AppState::Services services() { return {*m_settings, m_tokens, m_service}; }

    // Options that make a state do nothing on its own and never really sleep. Tests that need more
    // change single fields of the returned copy, such as the sleeper, the length of a minute or
    // the wake source.
    AppState::Options quiet()
    {
        AppState::Options options;
        // Otherwise construction would send a poll, and the tests that count requests or expect
        // none would see one too many.
        options.startAtOnce = false;
        // Finishes without suspending, so the whole series of pauses of a spending re-pull runs
        // through at once while m_sleeps keeps the requested lengths.
        options.sleeper = [this](std::chrono::milliseconds d) -> QCoro::Task<> {
            m_sleeps.append(d);
            co_return;
        };
        // Reads m_now at each call, so a test can move time on after the state has been built.
        options.clock = [this] { return m_now; };
        return options;
    }

    // Counts the requests of one method since the server started or was last cleared. The
    // comparison adds 1 or 0: for POST, GET, GET, asking for "GET" gives 2.
    int count(const QByteArray &method) const
    {
        int n = 0;
        for (const Request &r : m_server->requests())
            n += r.method == method;
        return n;
    }

    QString endpoint() const { return m_server->url(QStringLiteral("/api/briefing")); }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        m_settings = std::make_unique<Settings>(m_config->filePath(QStringLiteral("pinnet.conf")));
        // Has to come before the endpoint is stored below, since endpoint() asks this server for
        // its URL.
        m_server = std::make_unique<TestServer>();
        m_gate.open();
        m_sleeps.clear();
        m_settings->setValue(Keys::endpointURL, endpoint());
        // Restores the token on every run, because the store outlives a test and some tests remove
        // it.
        m_tokens.stored = kToken;
    }

    // The order matters: open the gate so held answers can go out, wait until the client has no
    // reply left, and only then destroy the server those replies depend on.
    void cleanup()
    {
        m_gate.open(); // never leave a server thread waiting
        // A poll a test started and left running must not reach the next test's server,
        // which may get the same port.
        QTRY_VERIFY(m_service.session().findChildren<QNetworkReply *>().isEmpty());
        m_server.reset();
    }

    // Each row is a way for a poll to fail, with the text the panel gets. An "error" string in the
    // body wins over the status; a body without one, such as the HTML of the 404, falls back to
    // the status text. A 200 counts as a failure too when the briefing cannot be decoded.
    void failedPollKeepsLastGood_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("token rejected")
            << 401 << QByteArray() << QStringLiteral("Token rejected (401)");
        QTest::newRow("not found")
            << 404 << QByteArray("<html>no</html>") << QStringLiteral("Server error (404)");
        QTest::newRow("server down") << 503 << QByteArray() << QStringLiteral("Server error (503)");
        QTest::newRow("server's message")
            << 422 << QByteArray(R"({"error":"Briefing is switched off"})")
            << QStringLiteral("Briefing is switched off");
        QTest::newRow("undecodable")
            << 200 << QByteArray(R"({"date":7})") << QStringLiteral("Invalid response from server");
    }

    // Runs a good poll, a failed one and another good one. The failure may change only the load
    // state: the briefing and its time must stay as the first poll left them.
    void failedPollKeepsLastGood()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);

        AppState state(services(), quiet());
        RecordingSink sink;
        state.setBriefingSink(&sink);
        QList<LoadState::Kind> kinds;
        // Connected after construction, so the initial idle is not in the list and has to be
        // checked separately.
        connect(&state, &AppState::stateChanged, this, [&] { kinds.append(state.state().kind()); });
        QCOMPARE(state.state().kind(), LoadState::Kind::idle);

        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("first"))));
        test::wait(state.refresh());
        QCOMPARE(kinds, (QList{LoadState::Kind::loading, LoadState::Kind::loaded}));
        QCOMPARE(dateOf(state), QStringLiteral("first"));
        QCOMPARE(state.state(), LoadState::loaded(*state.lastGood()));
        QVERIFY(state.lastUpdated().has_value());
        const Instant firstUpdate = *state.lastUpdated();
        QCOMPARE(firstUpdate, m_now); // the client's clock at the moment of success
        // Without this step a failed poll that wrongly renewed lastUpdated would write the same
        // value and go unnoticed.
        m_now += 600;

        m_server->setDefault(Answer::json(status, body));
        test::wait(state.refresh());
        QCOMPARE(state.state(), LoadState::failed(message));
        QCOMPARE(dateOf(state), QStringLiteral("first"));
        QCOMPARE(state.lastUpdated(), std::optional<Instant>(firstUpdate));

        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("second"))));
        test::wait(state.refresh());
        QCOMPARE(dateOf(state), QStringLiteral("second"));
        QCOMPARE(*state.lastUpdated(), m_now);
        // Loading only before the first briefing: later polls never blank the panel.
        QCOMPARE(kinds, (QList{LoadState::Kind::loading, LoadState::Kind::loaded,
                               LoadState::Kind::failed, LoadState::Kind::loaded}));
        // Two entries for three polls: the failed one handed nothing to the sink.
        QCOMPARE(sink.dates, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    void sameBriefingAgainIsNoChange()
    {
        AppState state(services(), quiet());
        QSignalSpy stateSpy(&state, &AppState::stateChanged);
        QSignalSpy goodSpy(&state, &AppState::lastGoodChanged);
        QSignalSpy updatedSpy(&state, &AppState::lastUpdatedChanged);
        QSignalSpy anySpy(&state, &AppState::changed);
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("same"))));

        test::wait(state.refresh());
        test::wait(state.refresh());
        QCOMPARE(goodSpy.count(), 1);
        QCOMPARE(stateSpy.count(), 2); // loading, loaded; the second loaded equals the first
        // Left open on purpose: the clock stands still between the two polls, so the second may or
        // may not announce the same time again.
        QVERIFY(updatedSpy.count() >= 1);
        // The general signal must come exactly once with each specific one. If the time is
        // announced once, that is 2 + 1 + 1 = 4.
        QCOMPARE(anySpy.count(), stateSpy.count() + goodSpy.count() + updatedSpy.count());
    }

    void notConfiguredSendsNothing()
    {
        m_tokens.stored.reset();
        AppState state(services(), quiet());
        // The server is ready to answer, so an empty request list below shows that refresh() sent
        // nothing, not that a request failed.
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("day"))));

        QVERIFY(!test::wait(state.isConfigured()));
        test::wait(state.refresh());
        QCOMPARE(state.state(), LoadState::failed(kNotConfigured));
        QVERIFY(m_server->requests().isEmpty());

        // Saved from the settings window: the next refresh fetches.
        QVERIFY(test::wait(m_tokens.setToken(kToken)));
        QVERIFY(test::wait(state.isConfigured()));
        test::wait(state.refresh());
        // This is the first GET of the test, so the refused refresh before it was not kept and
        // sent later.
        QCOMPARE(count("GET"), 1);
        QCOMPARE(m_server->requests().constFirst().header("x-api-key"), kToken.toUtf8());
        QCOMPARE(dateOf(state), QStringLiteral("day"));
        const auto updated = state.lastUpdated();

        // A blank endpoint is not configured either; what was shown stays.
        state.setEndpointURL(QStringLiteral("  \n\t"));
        // Whitespace alone counts as blank. The token is still stored here, so it is the endpoint
        // that makes the answer false.
        QVERIFY(!test::wait(state.isConfigured()));
        test::wait(state.refresh());
        QCOMPARE(state.state(), LoadState::failed(kNotConfigured));
        QCOMPARE(dateOf(state), QStringLiteral("day"));
        QCOMPARE(state.lastUpdated(), updated);
        QCOMPARE(count("GET"), 1);
    }

    // The reminders are planned from a briefing the state already shows.
    void briefingIsHandedOnOnlyOnceItIsLoaded()
    {
        AppState state(services(), quiet());
        RecordingSink sink;
        // Lets the sink look back at the state during the hand-over; without it nothing would be
        // recorded in loadedWhenHandedOver.
        sink.state = &state;
        state.setBriefingSink(&sink);
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("one"))));
        test::wait(state.refresh());
        m_server->setDefault(Answer::json(503));
        test::wait(state.refresh()); // a failure hands nothing on
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("two"))));
        test::wait(state.refresh());
        QCOMPARE(sink.dates, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(sink.loadedWhenHandedOver, (QList<bool>{true, true}));
    }

    // Write actions check nothing themselves: the client's own refusal is what the panel's
    // banner shows, and nothing is sent.
    void actionsWhileNotConfigured_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("endpointText");
        // A null string means "keep the endpoint init() stored", while the two spaces of the next
        // row are not null and do get written. The test tells them apart with isNull(), so
        // isEmpty() would not do for a row with an empty endpoint.
        QTest::newRow("no token") << false << QString(); // the server's endpoint
        QTest::newRow("no token, blank endpoint") << false << QStringLiteral("  ");
    }

    void actionsWhileNotConfigured()
    {
        QFETCH(bool, withToken);
        QFETCH(QString, endpointText);
        if (!withToken) m_tokens.stored.reset();
        if (!endpointText.isNull()) m_settings->setValue(Keys::endpointURL, endpointText);
        AppState state(services(), quiet());
        const QString message = QStringLiteral("Endpoint URL or token not set");

        QCOMPARE(test::wait(state.perform(PinnetAction::habitToggle(QStringLiteral("h1")),
                                          QStringLiteral("habit:h1"))),
                 false);
        QCOMPARE(state.actionError(), std::optional(message));
        // A refused action must also give its key back, or the same control would stay blocked.
        QVERIFY(state.pending().isEmpty());

        QCOMPARE(test::wait(state.capture(QStringLiteral("a thought"))), false);
        QCOMPARE(state.actionError(), std::optional(message));

        test::wait(state.refreshSpending());
        QCOMPARE(state.actionError(), std::optional(message));
        QVERIFY(state.pending().isEmpty());
        // A refused re-pull must not start waiting for new spending data, since none was
        // requested.
        QVERIFY(m_sleeps.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    // Holds the refresh that follows a write action and checks what is allowed meanwhile: the same
    // key is refused, another key goes through, and both keys stay pending until their refreshes
    // are answered.
    void writeActionStaysPendingUntilItsRefreshIsIn()
    {
        AppState state(services(), quiet());
        // Only GETs wait at the gate. The POST is answered at once, so a held action is past its
        // write and inside its refresh.
        m_server->setResponder([this](const Request &r) -> std::optional<Answer> {
            if (r.method == "GET") {
                m_gate.pass();
                return Answer::json(200, briefingJson(QStringLiteral("after")));
            }
            return Answer::json(200, R"({"ok":true})");
        });
        m_gate.close();

        // A QCoro task starts running when the function is called, so the request goes out without
        // the task being awaited. Keeping it in a variable lets the test look at it half-way.
        QCoro::Task<bool> habit = state.perform(PinnetAction::habitToggle(QStringLiteral("h1")),
                                                QStringLiteral("habit:h1"));
        QTRY_COMPARE(count("GET"), 1); // the action went through; its refresh is held
        QVERIFY(state.pending().contains(QStringLiteral("habit:h1")));
        QVERIFY(!habit.isReady());

        // A second tap on the same habit is refused at once and sends nothing...
        QCoro::Task<bool> again = state.perform(PinnetAction::habitToggle(QStringLiteral("h1")),
                                                QStringLiteral("habit:h1"));
        // Checked before the event loop runs again, which proves the refusal came without waiting
        // for the server.
        QVERIFY(again.isReady());
        QCOMPARE(test::wait(std::move(again)), false);
        // ...while a chore may go at the same time.
        QCoro::Task<bool> chore = state.perform(PinnetAction::choreDone(QStringLiteral("c1")),
                                                QStringLiteral("chore:c1"));
        QTRY_COMPARE(count("GET"), 2);
        QCOMPARE(state.pending(), (QSet{QStringLiteral("habit:h1"), QStringLiteral("chore:c1")}));
        // One for the habit and one for the chore. A third would mean that the refused tap had
        // been sent.
        QCOMPARE(count("POST"), 2);

        m_gate.open();
        QCOMPARE(test::wait(std::move(habit)), true);
        QCOMPARE(test::wait(std::move(chore)), true);
        QVERIFY(state.pending().isEmpty());
        QCOMPARE(dateOf(state), QStringLiteral("after"));

        const Request post = m_server->requests().constFirst();
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.path(), QByteArray("/api/briefing/action"));
        // The body carries only the type and the id. The key "habit:h1" is used for the pending
        // set and does not reach the server.
        QCOMPARE(QJsonDocument::fromJson(post.body).object(),
                 (QJsonObject{{"type", "habit.toggle"}, {"id", "h1"}}));
    }

    void failedActionSetsErrorAndDoesNotRefresh()
    {
        AppState state(services(), quiet());
        m_server->setDefault(Answer::json(422, R"({"error":"Habit not found"})"));
        QCOMPARE(test::wait(state.perform(PinnetAction::habitToggle(QStringLiteral("gone")),
                                          QStringLiteral("habit:gone"))),
                 false);
        QCOMPARE(state.actionError(), std::optional(QStringLiteral("Habit not found")));
        QVERIFY(state.pending().isEmpty());
        // Just the POST: a failed action is not followed by a GET.
        QCOMPARE(m_server->requests().size(), 1);

        // A refresh, good or bad, leaves the banner alone...
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("day"))));
        test::wait(state.refresh());
        QCOMPARE(state.actionError(), std::optional(QStringLiteral("Habit not found")));

        // ...the next action clears it as it starts.
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("day"))));
        // perform() runs up to its first suspension inside this call, so the old error is already
        // gone on the next line, before an answer can have arrived.
        QCoro::Task<bool> next = state.perform(PinnetAction::choreDone(QStringLiteral("c2")),
                                               QStringLiteral("chore:c2"));
        QVERIFY(!state.actionError().has_value());
        QCOMPARE(test::wait(std::move(next)), true);
    }

    void blankCaptureSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("    ");
        QTest::newRow("newlines and tabs") << QStringLiteral(" \n\t\r\n ");
    }

    void blankCaptureSendsNothing()
    {
        QFETCH(QString, text);
        AppState state(services(), quiet());
        // Makes the chore action below fail, so that there is an error on show. A real action
        // would clear it, which is how the test sees that a blank capture does not count as one.
        m_server->setDefault(Answer::json(500));
        test::wait(
            state.perform(PinnetAction::choreDone(QStringLiteral("c")), QStringLiteral("chore:c")));
        const auto error = state.actionError();
        QVERIFY(error.has_value());
        // Forgets the chore's request, so the check after the capture is about the capture alone.
        m_server->clear();

        QCOMPARE(test::wait(state.capture(text)), false);
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(state.actionError(), error);
        QVERIFY(state.pending().isEmpty());
    }

    void captureSendsTrimmedText()
    {
        AppState state(services(), quiet());
        // The default answers the POST as well: a 200 without "queued" or "ok" is enough for a
        // capture to count as done.
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("day"))));
        QCOMPARE(test::wait(state.capture(QStringLiteral("  buy oat milk \n"))), true);
        const Request post = m_server->requests().constFirst();
        QCOMPARE(QJsonDocument::fromJson(post.body).object(),
                 (QJsonObject{{"type", "capture"}, {"text", "buy oat milk"}}));
        QCOMPARE(count("GET"), 1);
    }

    // Only an explicit "queued": false in a successful reply declines the re-pull. "ok" plays no
    // part, and a missing "queued" or an empty body counts as queued. The "waits" column says
    // whether a pause and a GET must follow.
    void spendingRepull_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QString>("error"); // empty: none

        QTest::newRow("declined") << 200 << QByteArray(R"({"queued":false})") << false
                                  << QStringLiteral("Spending was refreshed recently");
        QTest::newRow("declined with reason")
            << 200 << QByteArray(R"({"ok":true,"queued":false,"reason":"Bank sync limit reached"})")
            << false << QStringLiteral("Bank sync limit reached");
        QTest::newRow("queued") << 200 << QByteArray(R"({"queued":true})") << true << QString();
        QTest::newRow("queued, not ok")
            << 200 << QByteArray(R"({"ok":false,"queued":true})") << true << QString();
        QTest::newRow("queued absent") << 200 << QByteArray(R"({"ok":true})") << true << QString();
        QTest::newRow("empty reply") << 204 << QByteArray() << true << QString();
        QTest::newRow("failed") << 500 << QByteArray() << false
                                << QStringLiteral("Server error (500)");
    }

    void spendingRepull()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, waits);
        QFETCH(QString, error);

        AppState::Options options = quiet();
        // The options, sleeper included, are needed before the state exists, so the sleeper goes
        // through this pointer. It is set right after construction, which is early enough because
        // quiet() starts nothing by itself.
        AppState *observed = nullptr;
        QList<bool> pendingWhileAsleep;
        options.sleeper = [&](std::chrono::milliseconds d) -> QCoro::Task<> {
            m_sleeps.append(d);
            pendingWhileAsleep.append(observed->pending().contains(QStringLiteral("spending")));
            co_return;
        };
        AppState state(services(), std::move(options));
        observed = &state;
        // Gives the state a spending block with generatedAt 100, the value the re-pull later
        // compares against.
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("before"), 100)));
        test::wait(state.refresh());

        m_server->clear(); // also forgets the default
        m_server->setResponder([&](const Request &r) -> std::optional<Answer> {
            if (r.method == "POST") return Answer::json(status, reply);
            // 200 differs from the 100 already held, so the first check ends the wait: one pause
            // of 3 s and one GET.
            return Answer::json(200, briefingJson(QStringLiteral("after"), 200));
        });
        test::wait(state.refreshSpending());

        QCOMPARE(QJsonDocument::fromJson(m_server->requests().constFirst().body).object(),
                 (QJsonObject{{"type", "spending.refresh"}}));
        QCOMPARE(state.actionError(), error.isEmpty() ? std::nullopt : std::optional(error));
        QVERIFY(state.pending().isEmpty());
        if (waits) {
            QCOMPARE(m_sleeps, (QList<std::chrono::milliseconds>{3s}));
            QCOMPARE(pendingWhileAsleep, (QList<bool>{true}));
            QCOMPARE(count("GET"), 1);
            QCOMPARE(state.lastGood()->spending->generatedAt, 200.0);
        } else {
            QVERIFY(m_sleeps.isEmpty());
            QCOMPARE(count("GET"), 0);
        }
    }

    // The server accepts the re-pull but its spending block keeps generatedAt 100, so no check
    // finds anything new. The wait must end by itself, without an error and with the key released.
    void unchangedSpendingGivesUpAfterEightTries()
    {
        AppState::Options options = quiet();
        AppState *observed = nullptr;
        std::optional<bool> secondTapReady;
        options.sleeper = [&](std::chrono::milliseconds d) -> QCoro::Task<> {
            m_sleeps.append(d);
            // Only the first pause tries the second press; the optional doubles as the "already
            // tried" mark.
            if (!secondTapReady) { // a second press while the wait runs does nothing
                QCoro::Task<> again = observed->refreshSpending();
                secondTapReady = again.isReady();
            }
            co_return;
        };
        AppState state(services(), std::move(options));
        observed = &state;
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("day"), 100)));
        test::wait(state.refresh());
        m_server->clear();
        m_server->setResponder([](const Request &r) -> std::optional<Answer> {
            if (r.method == "POST") return Answer::json(200, R"({"queued":true})");
            // The same 100 as before the re-pull, so each GET succeeds and still does not end the
            // wait.
            return Answer::json(200, briefingJson(QStringLiteral("day"), 100));
        });

        test::wait(state.refreshSpending());
        // The pauses grow to 10 s and stay there, 69 s in all, with one GET after each.
        QCOMPARE(m_sleeps,
                 (QList<std::chrono::milliseconds>{3s, 6s, 10s, 10s, 10s, 10s, 10s, 10s}));
        QCOMPARE(count("GET"), 8);
        // The second press would have added another POST had it not been refused.
        QCOMPARE(count("POST"), 1);
        QCOMPARE(secondTapReady, std::optional(true));
        QVERIFY(!state.actionError().has_value()); // giving up is silent
        QVERIFY(state.pending().isEmpty());
    }

    void firstSpendingBlockEndsTheWait()
    {
        AppState state(services(), quiet());
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("no spending"))));
        test::wait(state.refresh());
        m_server->clear();
        // Queued answers are used up in order before the default applies, which works because the
        // re-pull sends its POST first and then one GET at a time. The empty object has no
        // "queued", so the wait begins.
        m_server->enqueue(Answer::json(200, "{}"));                                       // POST
        m_server->enqueue(Answer::json(200, briefingJson(QStringLiteral("still none")))); // GET
        // The state had no spending block, so there is no earlier time to compare with and the
        // first block to appear ends the wait, even with a value as small as 5. That is the second
        // GET, after pauses of 3 s and 6 s.
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("with"), 5)));

        test::wait(state.refreshSpending());
        QCOMPARE(m_sleeps, (QList<std::chrono::milliseconds>{3s, 6s}));
        QCOMPARE(count("GET"), 2);
        QCOMPARE(dateOf(state), QStringLiteral("with"));
    }

    // Refreshes are neither merged nor put in order: the answer that arrives last is shown, even
    // if its request was sent first.
    void overlappingRefreshesLastToFinishWins()
    {
        AppState state(services(), quiet());
        // Atomic because the responder counts on a server thread while the test reads the number
        // on its own.
        std::atomic<int> gets{0};
        m_server->setResponder([&](const Request &) -> std::optional<Answer> {
            if (++gets == 1) {
                m_gate.pass();
                return Answer::json(200, briefingJson(QStringLiteral("slow")));
            }
            return Answer::json(200, briefingJson(QStringLiteral("fast")));
        });
        m_gate.close();
        QCoro::Task<> slow = state.refresh();
        // The second refresh may start only once the first has reached the server; otherwise it
        // could be the one counted as number 1 and be held instead.
        QTRY_COMPARE(gets.load(), 1);
        test::wait(state.refresh());
        QCOMPARE(dateOf(state), QStringLiteral("fast"));
        m_gate.open();
        test::wait(std::move(slow));
        QCOMPARE(dateOf(state), QStringLiteral("slow"));
        QCOMPARE(state.state(), LoadState::loaded(*state.lastGood()));
    }

    // The interval is kept between 1 and 1440 minutes. At 60'000 ms a minute, 30 gives 1'800'000,
    // while 0 and -5 give 60'000 and 100'000 gives 86'400'000. The upper bound also keeps the
    // result within the int a QTimer takes; the largest int times 60'000 would be far beyond it.
    void pollInterval_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("intervalMs");
        QTest::newRow("zero") << 0 << qint64(60'000);
        QTest::newRow("negative") << -5 << qint64(60'000);
        QTest::newRow("one") << 1 << qint64(60'000);
        QTest::newRow("thirty") << 30 << qint64(1'800'000);
        QTest::newRow("a day") << 1440 << qint64(86'400'000);
        QTest::newRow("more than a day") << 100'000 << qint64(86'400'000);
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << qint64(86'400'000);
    }

    void pollInterval()
    {
        QFETCH(int, minutes);
        QFETCH(qint64, intervalMs);
        AppState state(services(), quiet());
        state.setRefreshMinutes(minutes);
        // The setting reads back as it was given, out of range or not; only the interval made from
        // it is limited.
        QCOMPARE(state.refreshMinutes(), minutes);
        QCOMPARE(state.pollIntervalMs(), intervalMs);
        // This also sends a poll, which the test does not wait for; cleanup() does.
        state.startPolling();
        QVERIFY(state.isPolling());
        QCOMPARE(qint64(state.pollTimer().interval()), intervalMs);
    }

    void newIntervalTakesEffectOnStartPolling()
    {
        AppState state(services(), quiet());
        // The default of 10 minutes; the 600'000 ms here and the intervals of the two timer tests
        // below follow from it.
        QCOMPARE(state.refreshMinutes(), 10);
        state.startPolling();
        QTRY_COMPARE(count("GET"), 1); // at once, not after the first interval
        QCOMPARE(state.pollTimer().interval(), 600'000);

        state.setRefreshMinutes(5); // stored, not applied...
        QCOMPARE(state.pollTimer().interval(), 600'000);
        state.startPolling(); // ...until polling restarts, which refreshes at once
        QTRY_COMPARE(count("GET"), 2);
        QCOMPARE(state.pollTimer().interval(), 300'000);
    }

    // The tests on real time: the timer itself, and a wake restarting it. The restart is
    // checked against a long interval, so no tick can fall between the two readings.
    void timerPolls()
    {
        AppState::Options options = quiet();
        options.startAtOnce = true;
        options.minute = 10ms; // 10 "minutes": a tenth of a second
        AppState state(services(), std::move(options));
        QTRY_VERIFY_WITH_TIMEOUT(count("GET") >= 3, 5000); // the one at start, then ticks
    }

    void wakeRefreshesAndRestartsTimer()
    {
        // Declared before the state that is given its address, so it is still there when the state
        // goes.
        test::ManualWake wake;
        AppState::Options options = quiet();
        options.startAtOnce = true;
        options.wake = &wake;
        options.minute = 6s; // 10 "minutes": one minute, far longer than this test
        auto state = std::make_unique<AppState>(services(), std::move(options));
        QTRY_COMPARE(count("GET"), 1);
        // Lets the timer run down visibly: of 60'000 ms at most 59'700 should be left. After the
        // wake more than that must be left, which only a restart can bring about, provided the
        // second reading comes within 300 ms of it.
        QTest::qWait(300);
        const int beforeWake = state->pollTimer().remainingTime();
        QVERIFY2(beforeWake <= 59'700, qPrintable(QString::number(beforeWake)));

        wake.wake();
        const int afterWake = state->pollTimer().remainingTime();
        QVERIFY2(afterWake > 59'700, qPrintable(QString::number(afterWake))); // restarted
        QTRY_COMPARE(count("GET"), 2); // and refreshed at once

        // The state must have stopped listening by the time it is destroyed, or the wake below
        // would call into a dead object.
        state.reset();
        wake.wake(); // reaches nobody
    }

    // The one run on real time: the program's own sleeper makes the first 3 s pause of a
    // spending re-pull.
    void realPauseBeforeTheFirstSpendingCheck()
    {
        AppState::Options options = quiet();
        // An empty function makes the state fall back on its built-in sleeper.
        options.sleeper = {}; // the real one
        AppState state(services(), std::move(options));
        m_server->setDefault(Answer::json(200, briefingJson(QStringLiteral("before"), 100)));
        test::wait(state.refresh());
        m_server->clear();
        m_server->setResponder([](const Request &r) -> std::optional<Answer> {
            if (r.method == "POST") return Answer::json(200, R"({"queued":true})");
            // New spending data at the first check, so that the test costs a single real pause and
            // not the whole series.
            return Answer::json(200, briefingJson(QStringLiteral("after"), 200));
        });
        test::wait(state.refreshSpending());
        QCOMPARE(count("GET"), 1);
        QCOMPARE(state.lastGood()->spending->generatedAt, 200.0);
        QVERIFY(state.pending().isEmpty());
    }

    // Each row names an operation and the point where it is caught: while a POST or a GET is
    // unanswered, or in the pause between them. Together they cover the places where these
    // operations are suspended.
    void destroyedMidFlight_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("heldMethod"); // empty: a spending pause is held
        QTest::newRow("refresh") << QStringLiteral("refresh") << QByteArray("GET");
        QTest::newRow("action") << QStringLiteral("perform") << QByteArray("POST");
        QTest::newRow("action's refresh") << QStringLiteral("perform") << QByteArray("GET");
        QTest::newRow("spending re-pull") << QStringLiteral("spending") << QByteArray("POST");
        QTest::newRow("spending pause") << QStringLiteral("spending") << QByteArray();
        QTest::newRow("spending refresh") << QStringLiteral("spending") << QByteArray("GET");
    }

    void destroyedMidFlight()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, heldMethod);

        Release release;
        bool asleep = false;
        AppState::Options options = quiet();
        if (heldMethod.isEmpty())
            options.sleeper = [&release, &asleep](std::chrono::milliseconds) -> QCoro::Task<> {
                asleep = true;
                // The captures live in the lambda object, not in the coroutine, so nothing may
                // read them after this await: by then the state that was given the sleeper is
                // gone.
                co_await qCoro(&release, &Release::fired);
            };
        auto state = std::make_unique<AppState>(services(), std::move(options));
        RecordingSink sink;
        state->setBriefingSink(&sink);
        m_server->setResponder([&](const Request &r) -> std::optional<Answer> {
            // With an empty heldMethod no request matches, so the closed gate holds nobody and the
            // operation runs on into its pause.
            if (r.method == heldMethod) m_gate.pass();
            // "queued": true is what sends the spending rows on to their pause and GET; the habit
            // action succeeds with it just as well.
            if (r.method == "POST") return Answer::json(200, R"({"queued":true})");
            return Answer::json(200, briefingJson(QStringLiteral("late"), 1));
        });
        m_gate.close();

        // A plain lambda called on the spot, not a coroutine: it only picks which task to start,
        // so its captures by reference need not outlive the call.
        QCoro::Task<> running = [&]() -> QCoro::Task<> {
            if (operation == QLatin1String("refresh")) return state->refresh();
            if (operation == QLatin1String("perform"))
                return discard(state->perform(PinnetAction::habitToggle(QStringLiteral("h")),
                                              QStringLiteral("habit:h")));
            return state->refreshSpending();
        }();
        // Waits until the operation really is at the chosen point. Destroying the state earlier
        // would test a different moment from the one the row names.
        if (heldMethod.isEmpty())
            QTRY_VERIFY(asleep);
        else
            QTRY_COMPARE(count(heldMethod), 1);

        state.reset();
        m_gate.open();
        // Resumes the held pause, now without a state. In the other rows nothing awaits the signal
        // and it has no effect.
        Q_EMIT release.fired();
        test::wait(std::move(running)); // finishes without touching the dead state
        // An answer that comes in after the state is gone must not be handed on either.
        QVERIFY(sink.dates.isEmpty());
    }

    // Only http and https addresses with a host give a dashboard address. User, port, scheme and
    // host are kept; path, query and fragment go.
    void dashboardURL_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("expected"); // empty: absent

        QTest::newRow("blank") << QStringLiteral("  \n") << QString();
        QTest::newRow("no scheme") << QStringLiteral("pinnet.example/api/briefing") << QString();
        // Looks like a host and port, but by URL syntax the part before the first colon is the
        // scheme, here "localhost", which is neither http nor https.
        QTest::newRow("host:port without scheme")
            << QStringLiteral("localhost:8080/api") << QString();
        QTest::newRow("no host") << QStringLiteral("https:///api") << QString();
        QTest::newRow("bare word") << QStringLiteral("briefing") << QString();
        QTest::newRow("space inside") << QStringLiteral("https://pin net.example/") << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://files.example/briefing") << QString();
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QString();
        QTest::newRow("everything")
            << QStringLiteral("https://me@pinnet.example:8443/api/briefing?key=1#today")
            << QStringLiteral("https://me@pinnet.example:8443");
        QTest::newRow("port path query") << QStringLiteral("http://127.0.0.1:8787/api/briefing?x=y")
                                         << QStringLiteral("http://127.0.0.1:8787");
        QTest::newRow("trimmed, trailing slash")
            << QStringLiteral(" \thttps://pinnet.example/api/briefing/ \n")
            << QStringLiteral("https://pinnet.example");
        // QUrl puts scheme and host in lower case while parsing, so the result differs from the
        // typed text.
        QTest::newRow("upper case") << QStringLiteral("HTTPS://Pinnet.Example/Api")
                                    << QStringLiteral("https://pinnet.example");
    }

    void dashboardURL()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = AppState::dashboardURL(endpoint);
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url) QCOMPARE(url->toString(), expected);

        AppState state(services(), quiet());
        // Blanks around the address are kept in the setting and dropped only when the dashboard
        // address is worked out.
        state.setEndpointURL(endpoint); // stored as typed
        QCOMPARE(state.endpointURL(), endpoint);
        // The member must agree with the static function for the same text, also when there is no
        // address.
        QCOMPARE(state.dashboardURL(), url);
    }
};

// Runs on a QCoreApplication, which gives timers and network replies their event loop without
// needing a display. The include after it is required because classes with Q_OBJECT are defined in
// this .cpp.
QTEST_GUILESS_MAIN(AppStateTest)
#include "state_test.moc"
