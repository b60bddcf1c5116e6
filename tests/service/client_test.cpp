// The endpoint client against a scripted server on 127.0.0.1, with the token in memory.

#include "service/pinnet_service.h"
#include "support/coro_wait.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "support/test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

using namespace pinnet;
using test::TestServer;
using namespace std::chrono_literals;
using Answer = TestServer::Answer;

// QTest::addColumn and QFETCH carry table values in a QVariant, which needs a registered metatype.
// A list of answers is declared on its own, apart from a single Answer, because statuses_data and
// the broken-exchange table use different column types.
Q_DECLARE_METATYPE(QList<pinnet::test::TestServer::Answer>)
Q_DECLARE_METATYPE(pinnet::ActionResult)
Q_DECLARE_METATYPE(pinnet::test::TestServer::Answer)

namespace {

constexpr auto kToken = "tok-3f9a";
// Fills the "kind" column of a row that expects a result. Other rows put a PinnetError::Kind cast
// to int there, so this number must stay different from those values.
constexpr int kSuccess = -1;

const QByteArray kMinimalBriefing = R"({"date":"2024-05-01","generatedAt":1714550400,
    "eventsToday":[],"chores":{"count":0,"top":[]},"habits":{"done":0,"total":0,"items":[]},
    "focus":{}})";

// For failure messages; QVERIFY2 evaluates its message even when the check passes.
template <typename T> QByteArray why(const Result<T> &result)
{
    // error() is read only for a failed result, so the message argument can be built after a
    // success too, when there is no error to describe.
    return result.ok() ? QByteArray() : result.error().errorDescription().toUtf8();
}

// Turns the kind into an int so that it can share a table column with kSuccess, and so that a
// failed QCOMPARE prints numbers.
int kindOf(const PinnetError &error)
{
    return int(error.kind());
}

} // namespace

// Runs each test function, and each row of a table, against a fresh scripted server and a fresh
// client built by init(). A test scripts the answers, waits for the client's coroutine with
// test::wait, then checks the outcome, the requests the server saw and the pauses the client asked
// for. Those last two together show how often it retried.
class ServiceClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Written by the sleeper that makeService installs, in the order the client asks for the
    // pauses. Only init() clears it, so a test that calls makeService again goes on with the same
    // list.
    QList<std::chrono::milliseconds> m_pauses;
    // The client is given this very object and reads it for later requests, so tests change the
    // token here without rebuilding the client. It is declared before m_service so that it is
    // destroyed after it.
    test::MemoryTokenStore m_tokens;
    // Replaced as a whole by makeService. A reference taken from service() before such a call
    // dangles after it, which is why the tests ask for it anew.
    std::unique_ptr<PinnetService> m_service;

    PinnetService &service() { return *m_service; }
    // Dereferences m_server, so it must not be called after the server has been reset.
    QString endpoint() const { return m_server->url(QStringLiteral("/api/briefing")); }

    // Waits for the store's coroutine to finish, so the new token is in place before the next
    // request is started.
    void storeToken(const QString &token) { QVERIFY(test::wait(m_tokens.setToken(token))); }

    // A client whose pauses are recorded, not waited for, with these two time limits.
    void makeService(std::chrono::milliseconds withoutData, std::chrono::milliseconds whole)
    {
        PinnetService::Options options;
        // Ends without suspending, so the client goes straight on to its next try. Three failing
        // tries would otherwise cost 500 + 1000 ms in each row that retries. The lambda writes
        // through this, which is sound because the test object owns the client that holds it.
        options.sleeper = [this](std::chrono::milliseconds pause) -> QCoro::Task<> {
            m_pauses.append(pause);
            co_return;
        };
        // This one limits the time in which no data arrives, the next one the duration of a
        // complete exchange. timeouts() makes them fire one at a time.
        options.withoutData = withoutData;
        options.whole = whole;
        // Drops the previous client together with its network session, so nothing of an earlier
        // connection reaches the new one.
        m_service = std::make_unique<PinnetService>(m_tokens, std::move(options));
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_pauses.clear();
        // The same values productionLimitsAsApplied() expects of a client built without options.
        // They are far longer than a local exchange takes, so they only matter to tests that
        // choose shorter ones.
        makeService(15s, 30s);
        // The token store outlives a single test. Writing the token here undoes what the previous
        // one did to it, such as the deletion in notConfiguredSendsNothing().
        storeToken(QString::fromLatin1(kToken));
    }

    // Stops the server between tests while the client stays until the next init(). After
    // refusedConnectionIsANetworkError() the pointer is already null, and resetting it again does
    // nothing.
    void cleanup() { m_server.reset(); }

    // Statuses, retries and the pauses between them, through an action post (any 2xx body
    // is a result there, so the table needs no briefing documents).
    void statuses_data()
    {
        // The rows stream their values in the order of these columns and with exactly these types.
        // QFETCH looks a column up by name and checks its type, so a change here has to be made in
        // the rows and in statuses() as well.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("kind"); // kSuccess or a PinnetError::Kind
        QTest::addColumn<QString>("message");
        QTest::addColumn<ActionResult>("result");
        QTest::addColumn<int>("exchanges");
        QTest::addColumn<QList<int>>("pausesMs");

        // What a 2xx answer without a readable result stands for: the action went through, and
        // nothing is known about queueing or a reason. The three rows with an empty or HTML body
        // expect it.
        const ActionResult applied{true, std::nullopt, std::nullopt};
        const int server = int(PinnetError::Kind::serverError);
        const int rejected = int(PinnetError::Kind::actionRejected);
        const int network = int(PinnetError::Kind::networkError);

        // "ok":false in a 200 is a result and not an error. The server's reason travels in the
        // ActionResult, and the request is not repeated.
        QTest::newRow("200 result")
            << QList<Answer>{Answer::json(200, R"({"ok":false,"reason":"Already logged"})")}
            << kSuccess << QString()
            << ActionResult{false, std::nullopt, QStringLiteral("Already logged")} << 1
            << QList<int>{};
        QTest::newRow("200 empty body") << QList<Answer>{Answer::json(200)} << kSuccess << QString()
                                        << applied << 1 << QList<int>{};
        QTest::newRow("204") << QList<Answer>{Answer::json(204)} << kSuccess << QString() << applied
                             << 1 << QList<int>{};
        QTest::newRow("202 html") << QList<Answer>{Answer::html(202, "<p>queued</p>")} << kSuccess
                                  << QString() << applied << 1 << QList<int>{};
        // The body's own "error" text is ignored here: a 401 has a fixed message and a kind of its
        // own, unlike the 422 and 403 rows that follow.
        QTest::newRow("401") << QList<Answer>{Answer::json(401, R"({"error":"bad key"})")}
                             << int(PinnetError::Kind::unauthorized)
                             << QStringLiteral("Token rejected (401)") << ActionResult{} << 1
                             << QList<int>{};
        // A 4xx whose body has a string under "error" is a refusal by the server, and that string
        // becomes the message as it stands, here with its inner quotes unescaped.
        QTest::newRow("422 with error")
            << QList<Answer>{Answer::json(422, "{\"error\":\"Unknown habit \\\"h9\\\"\"}")}
            << rejected << QStringLiteral("Unknown habit \"h9\"") << ActionResult{} << 1
            << QList<int>{};
        QTest::newRow("403 with error")
            << QList<Answer>{Answer::json(403, R"({"error":"Read-only key"})")} << rejected
            << QStringLiteral("Read-only key") << ActionResult{} << 1 << QList<int>{};
        // With no "error" text to show, the same class of status becomes a plain server error that
        // names the number. It is still final after one exchange.
        QTest::newRow("400 bare") << QList<Answer>{Answer::json(400)} << server
                                  << QStringLiteral("Server error (400)") << ActionResult{} << 1
                                  << QList<int>{};
        QTest::newRow("404 html") << QList<Answer>{Answer::html(
                                         404, "<html><body><h1>Not Found</h1></body></html>")}
                                  << server << QStringLiteral("Server error (404)")
                                  << ActionResult{} << 1 << QList<int>{};
        // Valid JSON with an "error" key is not enough: the value is an object here, so the answer
        // is treated like one with an empty body.
        QTest::newRow("422 error not a string")
            << QList<Answer>{Answer::json(422, R"({"error":{"code":7}})")} << server
            << QStringLiteral("Server error (422)") << ActionResult{} << 1 << QList<int>{};
        // A bare 429 is retried, unlike the 400 and 404 above. Three exchanges have two gaps
        // between them, hence pauses of 500 and 1000 ms and none after the last failure.
        QTest::newRow("429 bare") << QList<Answer>{Answer::json(429), Answer::json(429),
                                                   Answer::json(429)}
                                  << server << QStringLiteral("Server error (429)")
                                  << ActionResult{} << 3 << QList<int>{500, 1000};
        // The "error" text decides before the status does: with it, a 429 is a rejection and ends
        // after one exchange instead of three.
        QTest::newRow("429 with error")
            << QList<Answer>{Answer::json(429, R"({"error":"Slow down"})")} << rejected
            << QStringLiteral("Slow down") << ActionResult{} << 1 << QList<int>{};
        QTest::newRow("503 x3") << QList<Answer>{Answer::json(503), Answer::json(503),
                                                 Answer::json(503)}
                                << server << QStringLiteral("Server error (503)") << ActionResult{}
                                << 3 << QList<int>{500, 1000};
        QTest::newRow("503 then 200")
            << QList<Answer>{Answer::json(503), Answer::json(200, R"({"ok":true,"queued":true})")}
            << kSuccess << QString() << ActionResult{true, true, std::nullopt} << 2
            << QList<int>{500};
        // An "error" text counts only for a 4xx, so this 500 is retried. The answers differ on
        // purpose: the message names 501, which shows that the last failure is reported and not
        // the first.
        QTest::newRow("500 with error is not a rejection")
            << QList<Answer>{Answer::json(500, R"({"error":"x"})"), Answer::json(502),
                             Answer::json(501)}
            << server << QStringLiteral("Server error (501)") << ActionResult{} << 3
            << QList<int>{500, 1000};
        // The empty message is no expectation of an empty text. It tells statuses() that the
        // wording belongs to Qt and need only be present.
        QTest::newRow("dropped x3")
            << QList<Answer>{Answer::dropped(), Answer::dropped(), Answer::dropped()} << network
            << QString() << ActionResult{} << 3 << QList<int>{500, 1000};
        QTest::newRow("closed without answer x3")
            << QList<Answer>{Answer::closed(), Answer::closed(), Answer::closed()} << network
            << QString() << ActionResult{} << 3 << QList<int>{500, 1000};
        QTest::newRow("dropped then 200")
            << QList<Answer>{Answer::dropped(), Answer::json(200, R"({"ok":true})")} << kSuccess
            << QString() << ActionResult{true, std::nullopt, std::nullopt} << 2 << QList<int>{500};
    }

    void statuses()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(ActionResult, result);
        QFETCH(int, exchanges);
        QFETCH(QList<int>, pausesMs);

        for (const Answer &answer : answers)
            m_server->enqueue(answer);
        // Takes over once the queue is used up. A try too many gets a real answer instead of
        // hanging, and then shows up in the exchange count below.
        m_server->setDefault(Answer::json(500, R"({"error":"unexpected extra request"})"));

        const Result<ActionResult> outcome = test::wait(
            service().perform(PinnetAction::choreDone(QStringLiteral("c1")), endpoint()));

        // The result column means something only in success rows. The failure rows leave it at
        // ActionResult{} and are compared by kind and message instead.
        if (kind == kSuccess) {
            QVERIFY2(outcome.ok(), why(outcome).constData());
            QCOMPARE(outcome.value(), result);
        } else {
            QVERIFY(!outcome.ok());
            QCOMPARE(kindOf(outcome.error()), kind);
            if (!message.isEmpty())
                QCOMPARE(outcome.error().errorDescription(), message);
            else
                QVERIFY(!outcome.error().errorDescription().isEmpty()); // Qt's own text
        }
        // Checked for success as well as failure, because a right outcome can hide a needless
        // retry: "503 then 200" must take exactly two exchanges.
        QCOMPARE(m_server->requests().size(), exchanges);
        QList<int> asked;
        for (auto pause : m_pauses)
            asked.append(int(pause.count()));
        QCOMPARE(asked, pausesMs);
    }

    // The plain success path of fetchBriefing: one 200 whose body holds the least a briefing
    // needs, with empty lists and an empty focus object.
    void fetchDecodesTheBriefing()
    {
        m_server->enqueue(Answer::json(200, kMinimalBriefing));
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY2(outcome.ok(), why(outcome).constData());
        QCOMPARE(outcome.value().date, QStringLiteral("2024-05-01"));
        QCOMPARE(outcome.value().generatedAt, 1714550400.0);
    }

    void fetchRejectsAnUndecodableBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html></html>");
        // Valid, but past the size any briefing has: refused, not read into memory.
        QTest::newRow("over a megabyte")
            << kMinimalBriefing + QByteArray(PinnetService::kMaxBodyBytes, ' ');
        // Well-formed JSON that lacks one required key. An empty object would do, as "focus":{} in
        // kMinimalBriefing shows, so it is the absence of the key that is refused.
        QTest::newRow("missing focus")
            << QByteArray(R"({"date":"d","generatedAt":1,"eventsToday":[],
            "chores":{"count":0,"top":[]},"habits":{"done":0,"total":0,"items":[]}})");
    }

    void fetchRejectsAnUndecodableBody()
    {
        QFETCH(QByteArray, body);
        // A default rather than a queued answer: a client that retried would get the same body
        // again and be caught by the request count, not by a different reply.
        m_server->setDefault(Answer::json(200, body));
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error().errorDescription(),
                 QStringLiteral("Invalid response from server"));
        QCOMPARE(m_server->requests().size(), 1); // not retried
    }

    // Qt resends a GET on a connection that broke before the answer by itself; one fetch
    // still makes at most three requests in all.
    void brokenExchangesAreNotResentBeneathTheRetries_data()
    {
        // The connection ends at a different point of the exchange in each row, yet the test
        // expects the same kind, the same message and the same number of tries.
        QTest::addColumn<Answer>("answer");
        QTest::newRow("closed without answer") << Answer::closed();
        QTest::newRow("not HTTP") << Answer::rawBytes("SSH-2.0-OpenSSH_9.2\r\n");
        // The status line already says 200, but only 8 of the promised 900 bytes follow. It must
        // count as a broken exchange and be retried, not be handed on as a body that cannot be
        // decoded.
        QTest::newRow("cut off in the body")
            << Answer::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n{\"date\":");
        QTest::newRow("headers promise a body") << Answer::dropped();
    }

    void brokenExchangesAreNotResentBeneathTheRetries()
    {
        QFETCH(Answer, answer);
        m_server->setDefault(answer);
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error().kind(), PinnetError::Kind::networkError);
        QCOMPARE(outcome.error().errorDescription(), QStringLiteral("Connection closed"));
        // One request for each of the three tries. If Qt resent a GET beneath them, the server
        // would see more than three while the two recorded pauses stayed the same, so both numbers
        // are checked.
        QCOMPARE(m_server->requests().size(), 3);
        QCOMPARE(m_pauses.size(), 2);
    }

    void requestsOnTheWire()
    {
        // Stored with white space around it; sent as stored, i.e. trimmed.
        storeToken(QStringLiteral("  ") + QString::fromLatin1(kToken) + QStringLiteral(" \n"));
        m_server->setDefault(Answer::json(200, kMinimalBriefing));

        // White space around the endpoint has to be dropped before the URL is parsed, as it would
        // be when pasted into a text field.
        const QString typed = QStringLiteral("  ") + endpoint() + QStringLiteral(" \n");
        QVERIFY(test::wait(service().fetchBriefing(typed)).ok());
        // The trailing slashes are removed before "/action" is appended: "/api/briefing///" must
        // become "/api/briefing/action", which post.target confirms below.
        QVERIFY(test::wait(service().perform(PinnetAction::habitToggle(QStringLiteral("h1")),
                                             endpoint() + QStringLiteral("///")))
                    .ok());

        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 2);
        const auto &get = requests[0];
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.target, QByteArray("/api/briefing"));
        QCOMPARE(get.header("x-api-key"), QByteArray(kToken));
        QCOMPARE(get.header("accept"), QByteArray("application/json"));
        // A GET has no body, so it must not announce one. The content type belongs to the action
        // post alone.
        QVERIFY(!get.hasHeader("content-type"));
        QVERIFY(!get.hasHeader("transfer-encoding"));
        QVERIFY(get.body.isEmpty());

        const auto &post = requests[1];
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.target, QByteArray("/api/briefing/action"));
        QCOMPARE(post.header("x-api-key"), QByteArray(kToken));
        QCOMPARE(post.header("accept"), QByteArray("application/json"));
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        // Compared as parsed objects, so the order of the keys and the spacing of the JSON are
        // free to change.
        QCOMPARE(QJsonDocument::fromJson(post.body).object(),
                 QJsonObject({{"type", "habit.toggle"}, {"id", "h1"}}));
    }

    // A token with a line break would put a header of its own choosing on the request.
    void tokenThatCannotBeAHeaderIsNotSent_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("CR LF header") << QStringLiteral("abc\r\nX-Injected: yes");
        QTest::newRow("LF") << QStringLiteral("abc\ndef");
        QTest::newRow("CR") << QStringLiteral("abc\rdef");
        // The length is given because the text would otherwise end at the NUL and become a
        // harmless "abc". The 7 units are three letters, the NUL and three letters.
        QTest::newRow("NUL") << QString::fromUtf16(u"abc\0def", 7);
    }

    void tokenThatCannotBeAHeaderIsNotSent()
    {
        QFETCH(QString, token);
        m_tokens.stored = token; // as the keyring hands it back: untrimmed
        m_server->setDefault(Answer::json(200, kMinimalBriefing));

        const Result<Briefing> fetched = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY(!fetched.ok());
        QCOMPARE(fetched.error().kind(), PinnetError::Kind::invalidToken);
        QCOMPARE(fetched.error().errorDescription(),
                 QStringLiteral("The stored token has a line break in it \u2014 enter it again "
                                "in Settings"));
        // The post has to refuse the token just as the fetch does. The request count after it
        // covers both calls.
        const Result<ActionResult> performed =
            test::wait(service().perform(PinnetAction::spendingRefresh(), endpoint()));
        QVERIFY(!performed.ok());
        QCOMPARE(performed.error().kind(), PinnetError::Kind::invalidToken);
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(m_pauses.isEmpty()); // not retried
    }

    // Reply headers that would let an HTTP cache answer the next fetch by itself.
    void repliesAreNeverReusedFromACache()
    {
        Answer cacheable = Answer::json(200, kMinimalBriefing);
        cacheable.headers = {{"Cache-Control", "public, max-age=3600"},
                             {"ETag", "\"v1\""},
                             {"Last-Modified", "Wed, 01 May 2024 08:00:00 GMT"},
                             {"Expires", "Thu, 01 Jan 2099 00:00:00 GMT"}};
        m_server->enqueue(cacheable);
        QByteArray second = kMinimalBriefing;
        // The two bodies differ only in the date, so a reply reused from the first fetch would
        // show as 2024-05-01 in the second.
        second.replace("2024-05-01", "2024-05-02");
        m_server->setDefault(Answer::json(200, second));

        QVERIFY(test::wait(service().fetchBriefing(endpoint())).ok());
        const Result<Briefing> again = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY2(again.ok(), why(again).constData());
        QCOMPARE(again.value().date, QStringLiteral("2024-05-02"));
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 2);
        // The ETag and Last-Modified above are what a client would send back in these headers to
        // ask whether its copy is still current. Their absence shows that the second fetch asks
        // for the full document.
        QVERIFY(!requests[1].hasHeader("if-none-match"));
        QVERIFY(!requests[1].hasHeader("if-modified-since"));
    }

    // The pause is 500 ms doubled once per earlier attempt, counted from 0: 500 << 2 gives 2000.
    // Since 500 is below 2^9, shifting by 54 still stays below 2^63, while 55 would overflow. From
    // there to 63 the largest value is expected, and from 64 on no pause.
    void retryPauses_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<qint64>("pauseMs");
        QTest::newRow("first") << 0 << qint64(500);
        QTest::newRow("second") << 1 << qint64(1000);
        QTest::newRow("third") << 2 << qint64(2000);
        QTest::newRow("last exact") << 54 << (qint64(500) << 54);
        QTest::newRow("past 64 bits") << 55 << qint64(std::chrono::milliseconds::max().count());
        QTest::newRow("63rd") << 63 << qint64(std::chrono::milliseconds::max().count());
        QTest::newRow("64th: none") << 64 << qint64(0);
        QTest::newRow("far later: none") << 1000 << qint64(0);
    }

    void retryPauses()
    {
        QFETCH(int, attempt);
        QFETCH(qint64, pauseMs);
        QCOMPARE(PinnetService::retryPause(attempt).count(), pauseMs);
    }

    // The client as the program builds it: its limits on an exchange in flight.
    void productionLimitsAsApplied()
    {
        // Built from the token store alone, so its limits and its sleeper are the defaults and not
        // those of makeService.
        PinnetService production(m_tokens);
        QCOMPARE(production.withoutDataLimit(), 15000ms);
        QCOMPARE(production.wholeExchangeLimit(), 30000ms);

        // Held until the checks are done, however they end.
        auto hold = std::make_shared<std::atomic<bool>>(true);
        // A failed QCOMPARE or QVERIFY returns from the function at once, and without this guard
        // the responder would spin on. The flag is shared by value because the responder stays in
        // m_server after this function's locals are gone.
        const auto release = qScopeGuard([hold] { *hold = false; });
        m_server->setResponder([hold](const TestServer::Request &) -> std::optional<Answer> {
            while (*hold)
                std::this_thread::sleep_for(2ms);
            return Answer::json(200, kMinimalBriefing);
        });
        // Kept as a task and not waited for, since the answer is held back. The next line runs the
        // event loop until the request has reached the server, and only then is there an exchange
        // in flight to look at.
        QCoro::Task<Result<Briefing>> fetch = production.fetchBriefing(endpoint());
        QTRY_COMPARE(m_server->requests().size(), 1);

        // Qt makes a reply a child of the manager that issued it, so an exchange in flight can be
        // found from outside the client. Exactly one is expected here.
        const auto replies = production.session().findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0]->request().transferTimeout(), 15000);
        // Found by its object name. Renaming the timer in the client makes this lookup return null
        // and the test fail.
        const auto *whole = replies[0]->findChild<QTimer *>(QStringLiteral("wholeExchangeLimit"));
        QVERIFY(whole);
        QVERIFY(whole->isActive());
        QCOMPARE(whole->interval(), 30000);
        QCOMPARE(whole->timerType(), Qt::PreciseTimer); // given up at 30 s, not later
        QVERIFY(!production.session().cache());

        *hold = false;
        // Let the held answer go first, or this would wait for a reply that cannot come. A task
        // can be moved but not copied, hence std::move.
        const Result<Briefing> outcome = test::wait(std::move(fetch));
        QVERIFY2(outcome.ok(), why(outcome).constData());
    }

    // The one run on real time: the pauses of the program's own sleeper.
    void realPausesBetweenRetries()
    {
        // No options, so the pauses are really waited for. By retryPause() they are 500 and 1000
        // ms, which makes this test take about a second and a half.
        PinnetService production(m_tokens);
        m_server->enqueue(Answer::json(503));
        m_server->enqueue(Answer::json(502));
        m_server->setDefault(Answer::json(200, kMinimalBriefing));
        const Result<Briefing> outcome = test::wait(production.fetchBriefing(endpoint()));
        QVERIFY2(outcome.ok(), why(outcome).constData());
        QCOMPARE(m_server->requests().size(), 3);
    }

    void tokenIsReadForEveryRequest()
    {
        m_server->setDefault(Answer::json(200, kMinimalBriefing));
        QVERIFY(test::wait(service().fetchBriefing(endpoint())).ok());
        // The same client is used before and after the change. A token remembered from the first
        // fetch would still appear in the second request.
        storeToken(QStringLiteral("second-token"));
        QVERIFY(test::wait(service().fetchBriefing(endpoint())).ok());
        QCOMPARE(m_server->requests()[1].header("x-api-key"), QByteArray("second-token"));
    }

    void cookiesAreNotKept()
    {
        Answer withCookie = Answer::json(200, kMinimalBriefing);
        // Path=/ makes the cookie apply to the next fetch of the same server, so a cookie jar that
        // kept it would send it there.
        withCookie.headers.append(
            qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
        m_server->enqueue(withCookie);
        m_server->setDefault(Answer::json(200, kMinimalBriefing));
        QVERIFY(test::wait(service().fetchBriefing(endpoint())).ok());
        QVERIFY(test::wait(service().fetchBriefing(endpoint())).ok());
        QCOMPARE(m_server->requests().size(), 2);
        QVERIFY(!m_server->requests()[1].hasHeader("cookie"));
    }

    void notConfiguredSendsNothing_data()
    {
        QTest::addColumn<QString>("endpointText");
        QTest::newRow("blank endpoint") << QStringLiteral("  ");
        // A null QString marks the row, because the server and its port exist only once init() has
        // run for it. The blank row is empty-looking but not null, so it is left as it is.
        QTest::newRow("good endpoint") << QString(); // filled in from the server
    }

    void notConfiguredSendsNothing()
    {
        QFETCH(QString, endpointText);
        if (endpointText.isNull()) endpointText = endpoint();
        // Without a token the blank endpoint reports "not set". invalidURLSendsNothing() has a
        // token stored and gets "Invalid endpoint URL" for white space, so the missing token is
        // what decides here.
        QVERIFY(test::wait(m_tokens.deleteToken()));

        const Result<Briefing> fetched = test::wait(service().fetchBriefing(endpointText));
        QVERIFY(!fetched.ok());
        QCOMPARE(fetched.error().errorDescription(),
                 QStringLiteral("Endpoint URL or token not set"));
        const Result<ActionResult> performed =
            test::wait(service().perform(PinnetAction::spendingRefresh(), endpointText));
        QVERIFY(!performed.ok());
        QCOMPARE(performed.error().kind(), PinnetError::Kind::notConfigured);

        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(m_pauses.isEmpty());
    }

    void invalidURLSendsNothing_data()
    {
        QTest::addColumn<QString>("endpointText");
        QTest::newRow("empty") << QString();
        QTest::newRow("white space") << QStringLiteral(" \t\n");
        QTest::newRow("space inside") << QStringLiteral("http://exa mple.com/api");
        // The text has the shape of a URL, but a port cannot be larger than 65535.
        QTest::newRow("bad port") << QStringLiteral("http://127.0.0.1:99999/api");
    }

    void invalidURLSendsNothing()
    {
        QFETCH(QString, endpointText);
        const Result<Briefing> fetched = test::wait(service().fetchBriefing(endpointText));
        QVERIFY(!fetched.ok());
        QCOMPARE(fetched.error().errorDescription(), QStringLiteral("Invalid endpoint URL"));
        QVERIFY(m_pauses.isEmpty()); // not retried
    }

    // Short limits stand in for the 15 s / 30 s ones; the server waits longer than either.
    void timeouts_data()
    {
        QTest::addColumn<int>("withoutDataMs");
        QTest::addColumn<int>("wholeMs");
        // One limit is 200 ms and the other 30 s, so only the short one can end an exchange before
        // the 5 s answer, and each is shown to work without the other.
        QTest::newRow("no data for too long") << 200 << 30000;
        QTest::newRow("whole exchange too long") << 30000 << 200;
    }

    void timeouts()
    {
        QFETCH(int, withoutDataMs);
        QFETCH(int, wholeMs);
        // Replaces the client from init(), whose limits of 15 and 30 s would outlast the delayed
        // answer.
        makeService(std::chrono::milliseconds(withoutDataMs), std::chrono::milliseconds(wholeMs));
        m_server->setDefault(Answer::json(200, kMinimalBriefing).after(5s));
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error().kind(), PinnetError::Kind::networkError);
        QCOMPARE(outcome.error().errorDescription(), QStringLiteral("Socket operation timed out"));
        // The limits apply to one try and start again with the next. Three tries at 200 ms take
        // some 600 ms, as the pauses between them are only recorded.
        QCOMPARE(m_server->requests().size(), 3); // retried like any transport failure
    }

    void timedOutExchangeIsRetried()
    {
        // The whole-exchange limit ends the first try. The second has 200 ms of its own and gets
        // its answer without delay, so one slow reply does not spoil the fetch.
        makeService(30s, 200ms);
        m_server->enqueue(Answer::json(200, kMinimalBriefing).after(5s));
        m_server->setDefault(Answer::json(200, kMinimalBriefing));
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY2(outcome.ok(), why(outcome).constData());
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_pauses.size(), 1);
    }

    void redirectToAnotherOriginKeepsTheToken()
    {
        // A second server listens on another port, which makes it another origin although the host
        // is the same.
        TestServer other;
        other.setDefault(Answer::json(200, kMinimalBriefing));
        m_server->setDefault(Answer::redirect(other.url(QStringLiteral("/api/briefing"))));

        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY(!outcome.ok());
        // The redirect is not followed, and its own status becomes the error. It is final: a 302
        // is not retried.
        QCOMPARE(outcome.error().errorDescription(), QStringLiteral("Server error (302)"));
        QCOMPARE(m_server->requests().size(), 1);
        // Runs before the check for no requests at all, so that if one did arrive, a token sent
        // along with it would be reported first.
        for (const auto &request : other.requests())
            QVERIFY(!request.hasHeader("x-api-key"));
        QVERIFY(other.requests().isEmpty());
    }

    void redirectWithinTheOriginIsFollowed()
    {
        // Only the first answer redirects. As a default it would send the client back to the same
        // address again and again.
        m_server->enqueue(Answer::redirect(m_server->url(QStringLiteral("/v2/briefing")), 301));
        m_server->setDefault(Answer::json(200, kMinimalBriefing));
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(endpoint()));
        QVERIFY2(outcome.ok(), why(outcome).constData());
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].target, QByteArray("/v2/briefing"));
    }

    void refusedConnectionIsANetworkError()
    {
        // Taken while the server still exists, since endpoint() needs it to know the port.
        const QString gone = endpoint();
        m_server.reset(); // nothing listens on that port any more
        const Result<Briefing> outcome = test::wait(service().fetchBriefing(gone));
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error().kind(), PinnetError::Kind::networkError);
        // With no server left to count requests, the two pauses stand for the three tries.
        QCOMPARE(m_pauses.size(), 2);
    }
};

QTEST_GUILESS_MAIN(ServiceClientTest)
#include "client_test.moc"
