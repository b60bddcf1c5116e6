// pinnet-demo-server as a user runs it: a process on a free port with a token.

#include "model/decoding.h"
#include "model/formatters.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

using namespace pinnet;

namespace {

// Handed to the process at the start, sent by exchange() unless a test says otherwise, and
// searched for in the output by the last test.
constexpr auto kToken = "demo-token-7c1e";

// What the tests need of an answer once the QNetworkReply is gone. The status stays 0 if no HTTP
// answer came, which matches no expected code.
struct Reply
{
    int status = 0;
    QByteArray body;
};

} // namespace

// Drives one server process from initTestCase to cleanupTestCase. Its chores, habits and spending
// persist between tests, and Qt Test runs these in the order of declaration, so several rely on
// what came before: the first needs a fresh start, and the last reads log lines that earlier ones
// caused.
class DemoServerTest : public QObject
{
    Q_OBJECT

    QProcess m_server;
    // Read from the process's own output in initTestCase, because the port is not known before
    // that.
    QString m_endpoint;
    // Everything printed so far. Reading from a QProcess removes the data, so a line seen once
    // would be lost to later checks if it were not kept here.
    QByteArray m_log;
    QNetworkAccessManager m_http;

    // Sends one request and blocks until it is finished. Passing nullopt leaves the key header out
    // entirely, which differs from sending a wrong token; tokenIsRequired() uses both.
    Reply exchange(const QByteArray &method, const QString &url, const QByteArray &body,
                   std::optional<QByteArray> token = QByteArray(kToken))
    {
        QNetworkRequest request{QUrl(url)};
        if (token) request.setRawHeader("X-Api-Key", *token);
        request.setRawHeader("Accept", "application/json");
        if (!body.isEmpty()) request.setRawHeader("Content-Type", "application/json");
        QNetworkReply *reply = m_http.sendCustomRequest(request, method, body);
        QEventLoop loop;
        // The reply reports from the event loop, so finished cannot fire before loop.exec() runs,
        // and connecting after the request was sent misses nothing.
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->readAll()};
        // The status and the body have been copied into result by now, so the reply can go the
        // next time events are handled.
        reply->deleteLater();
        return result;
    }

    Reply get(std::optional<QByteArray> token = QByteArray(kToken))
    {
        return exchange("GET", m_endpoint, {}, std::move(token));
    }

    Reply post(const QByteArray &body)
    {
        return exchange("POST", m_endpoint + QStringLiteral("/action"), body);
    }

    // Returns a value, so QVERIFY, which leaves with a bare return, cannot be used. A wrong status
    // or an undecodable body ends the whole run through qFatal instead, with the path of the
    // failing field.
    Briefing briefing()
    {
        const Reply reply = get();
        if (reply.status != 200) qFatal("demo server answered %d", reply.status);
        BriefingResult decoded = decodeBriefing(reply.body);
        if (auto *error = std::get_if<DecodeError>(&decoded))
            qFatal("demo briefing does not decode: %s: %s", qPrintable(error->path),
                   qPrintable(error->detail));
        return std::get<Briefing>(decoded);
    }

    QByteArray log()
    {
        m_log += m_server.readAllStandardOutput();
        return m_log;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Port 0 lets the system pick a free one, so runs side by side do not collide. The 300 ms
        // delay keeps the wait in spendingRefreshIsQueuedOnceAMinute() short.
        m_server.start(QStringLiteral(PINNET_DEMO_SERVER),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--token"),
                        QString::fromLatin1(kToken), QStringLiteral("--spending-delay-ms"),
                        QStringLiteral("300")});
        QVERIFY(m_server.waitForStarted());
        // The multiline option lets ^ and $ match at line breaks, so the line is found wherever it
        // stands in the output.
        const QRegularExpression line(
            QStringLiteral("^Endpoint URL: (http://127\\.0\\.0\\.1:\\d+/api/briefing)$"),
            QRegularExpression::MultilineOption);
        // Output can arrive in pieces, so the text gathered so far is matched again after each
        // read. If nothing comes within 10 s, or the process ends without printing the line, the
        // wait fails and the test run stops here.
        while (!line.match(QString::fromUtf8(m_log)).hasMatch()) {
            QVERIFY2(m_server.waitForReadyRead(10000), "no endpoint URL printed");
            m_log += m_server.readAllStandardOutput();
        }
        m_endpoint = line.match(QString::fromUtf8(m_log)).captured(1);
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        // A polite request to end comes first. A process still running 5 s later is killed, so
        // none is left behind.
        if (!m_server.waitForFinished(5000)) m_server.kill();
    }

    // Run first, right after the start: the README promises "Design review · 12m".
    void firstMeetingIsTwelveMinutesAway()
    {
        const Briefing b = briefing();
        // Briefing times are seconds since the epoch, so the clock's milliseconds are divided by
        // 1000 before the two are compared.
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        const auto review =
            std::find_if(b.eventsToday.begin(), b.eventsToday.end(), [](const BriefEvent &e) {
                return e.title == QLatin1String("Design review");
            });
        // The order matters: the iterator is dereferenced only once it is known not to be the end,
        // and the start is read on the next line only if it is there.
        QVERIFY(review != b.eventsToday.end() && review->start);
        QCOMPARE(Formatters::countdown(*review->start, now), QStringLiteral("12m"));
    }

    void endpointWithATrailingSlash()
    {
        const Reply reply = exchange("GET", m_endpoint + QLatin1Char('/'), {});
        QCOMPARE(reply.status, 200);
        QVERIFY(std::holds_alternative<Briefing>(decodeBriefing(reply.body)));
    }

    void briefingHasSomethingForEveryView()
    {
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        const Briefing b = briefing();

        // An event need not have a start or an end, so the predicates below test this first and
        // dereference the optionals only after it holds.
        const auto timed = [](const BriefEvent &e) { return !e.allDay && e.start && e.end; };
        // kBackgroundThreshold divides timed events in two: shorter ones count as meetings, and
        // those at or above it as the working-hours block checked further down.
        const auto shortTimed = [&](const BriefEvent &e) {
            return timed(e) && *e.end - *e.start < kBackgroundThreshold;
        };
        const auto has = [&](auto predicate) {
            return std::any_of(b.eventsToday.begin(), b.eventsToday.end(), predicate);
        };

        QVERIFY2(has([&](const BriefEvent &e) {
                     return shortTimed(e) && *e.start > now && *e.start - now <= 30 * 60 &&
                            e.meetingUrl && e.meetingUrl->startsWith(QStringLiteral("https://")) &&
                            e.location;
                 }),
                 "a meeting with a link and a place within 30 minutes");
        // The start is included and the end is not, so a meeting that ends exactly now no longer
        // counts as in progress.
        QVERIFY2(has([&](const BriefEvent &e) {
                     return shortTimed(e) && *e.start <= now && now < *e.end;
                 }),
                 "a meeting in progress");
        QVERIFY2(
            has([&](const BriefEvent &e) { return shortTimed(e) && *e.start - now > 60 * 60; }),
            "a meeting later on");
        QVERIFY2(has([&](const BriefEvent &e) { return shortTimed(e) && *e.end < now; }),
                 "a meeting that has ended");
        QVERIFY2(has([](const BriefEvent &e) { return e.allDay; }), "an all-day event");
        QVERIFY2(has([&](const BriefEvent &e) {
                     return timed(e) && *e.end - *e.start >= kBackgroundThreshold;
                 }),
                 "a working-hours block");

        const auto &habits = b.habits.items;
        // Both figures are sent by the server next to the list and have to agree with it, or a
        // view would show a total that its rows do not bear out.
        QCOMPARE(b.habits.total, qint64(habits.size()));
        QCOMPARE(b.habits.done, qint64(std::count_if(habits.begin(), habits.end(),
                                                     [](const Habit &h) { return h.done; })));
        QVERIFY(b.habits.done >= 1);
        QVERIFY(std::any_of(habits.begin(), habits.end(),
                            [](const Habit &h) { return h.target >= 2; }));
        QVERIFY(
            std::any_of(habits.begin(), habits.end(), [](const Habit &h) { return h.streak > 0; }));

        const auto &chores = b.chores.top;
        // The list may hold only part of the chores, so the count can be larger than its size but
        // not smaller.
        QVERIFY(b.chores.count >= chores.size());
        QVERIFY(std::any_of(chores.begin(), chores.end(),
                            [](const Chore &c) { return c.daysOverdue && *c.daysOverdue > 0; }));
        // Three different states are needed: overdue, due today and no due information. An empty
        // optional does not equal 0, so this check cannot be met by a chore without a value.
        QVERIFY(std::any_of(chores.begin(), chores.end(),
                            [](const Chore &c) { return c.daysOverdue == 0; }));
        QVERIFY(std::any_of(chores.begin(), chores.end(),
                            [](const Chore &c) { return !c.daysOverdue; }));

        QVERIFY(b.focus.productiveShare);
        QVERIFY(b.spending);
        QVERIFY(b.spending->deltaFraction);
        // True only until a refresh has been published. spendingRefreshIsQueuedOnceAMinute() ends
        // with it false, so that test has to stay below this one.
        QVERIFY(b.spending->stale);
        // Several buckets with their colour markers, and one whose colour cannot be read.
        const auto colored =
            std::count_if(b.spending->top.begin(), b.spending->top.end(),
                          [](const Bucket &bucket) { return cssHex(bucket.color).has_value(); });
        QVERIFY(colored >= 3);
        QVERIFY(colored < b.spending->top.size());
    }

    void tokenIsRequired()
    {
        QCOMPARE(get(std::nullopt).status, 401);
        // One character short here and one too many in the next check: a token that merely begins
        // like the right one is refused. These calls also leave the 401 lines that the last test
        // looks for.
        QCOMPARE(get(QByteArray("demo-token-7c1")).status, 401);
        QCOMPARE(get(QByteArray(kToken) + "x").status, 401);
        QCOMPARE(exchange("POST", m_endpoint + QStringLiteral("/action"),
                          R"({"type":"chore.done","id":"c-bins"})", std::nullopt)
                     .status,
                 401);
    }

    void choreDoneLeavesTheList()
    {
        const Briefing before = briefing();
        QVERIFY(!before.chores.top.isEmpty());
        const QString id = before.chores.top.first().id;

        const Reply done = post(QJsonDocument(QJsonObject{{"type", "chore.done"}, {"id", id}})
                                    .toJson(QJsonDocument::Compact));
        QCOMPARE(done.status, 200);
        QCOMPARE(QJsonDocument::fromJson(done.body).object().value("ok"), QJsonValue(true));

        const Briefing after = briefing();
        // The count is compared and not the length of the list, since the list may show only some
        // of the chores. The loop after it checks that the chore itself is gone.
        QCOMPARE(after.chores.count, before.chores.count - 1);
        for (const Chore &c : after.chores.top)
            QVERIFY(c.id != id);
    }

    void countedHabitCountsUpThenResets()
    {
        const auto counted = [](const Briefing &b) {
            for (const Habit &h : b.habits.items) {
                if (h.target >= 2) return h;
            }
            // Stands for "none found". Its empty id makes the check after the first call fail
            // instead of letting the test go on with a habit that does not exist.
            return Habit{};
        };
        Habit habit = counted(briefing());
        QVERIFY(!habit.id.isEmpty() && !habit.done);
        const QByteArray toggle =
            QJsonDocument(QJsonObject{{"type", "habit.toggle"}, {"id", habit.id}})
                .toJson(QJsonDocument::Compact);
        // Only the missing steps are posted: with a target of 8 and a count of 3 that would be
        // five. The habit is then done, and one more toggle takes it back to 0.
        const qint64 start = habit.count;
        for (qint64 i = start; i < habit.target; ++i)
            QCOMPARE(post(toggle).status, 200);
        habit = counted(briefing());
        QCOMPARE(habit.count, habit.target);
        QVERIFY(habit.done);
        QCOMPARE(post(toggle).status, 200);
        habit = counted(briefing());
        QVERIFY(!habit.done);
        QCOMPARE(habit.count, qint64(0));
    }

    void captureGoesToTheInbox()
    {
        QCOMPARE(post(R"({"type":"capture","text":"  Call the plumber \n"})").status, 200);
        // The process prints on its own time, so the log is polled. The expected line also shows
        // that the blanks and the line break around the text were trimmed.
        QTRY_VERIFY(log().contains("inbox: Call the plumber\n"));
    }

    void spendingRefreshIsQueuedOnceAMinute()
    {
        // Taken before the first post, so that a refresh published quickly cannot be mistaken for
        // the old state.
        const double stamp = briefing().spending->generatedAt;
        const Reply first = post(R"({"type":"spending.refresh"})");
        QCOMPARE(first.status, 200);
        QCOMPARE(QJsonDocument::fromJson(first.body).object(),
                 QJsonObject({{"ok", true}, {"queued", true}}));

        const Reply second = post(R"({"type":"spending.refresh"})");
        QCOMPARE(second.status, 200);
        const QJsonObject answer = QJsonDocument::fromJson(second.body).object();
        QCOMPARE(answer.value("ok"), QJsonValue(true));
        // A second request so soon is still "ok", but it is not queued and a reason is given. A
        // repeat is an answer for the user and not a failure, so the status stays 200.
        QCOMPARE(answer.value("queued"), QJsonValue(false));
        QVERIFY(!answer.value("reason").toString().isEmpty());

        // Published a moment later (300 ms here), with a new stamp and a fresh rollup.
        QTRY_VERIFY_WITH_TIMEOUT(briefing().spending->generatedAt != stamp, 10000);
        // Asked for again after the stamp has changed, so this reads the newly published rollup.
        QVERIFY(!briefing().spending->stale);
    }

    void malformedActionsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("type=capture");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray(R"(["capture"])");
        QTest::newRow("no type") << QByteArray(R"({"id":"h-read"})");
        QTest::newRow("unknown type") << QByteArray(R"({"type":"habit.delete","id":"h-read"})");
        QTest::newRow("habit without id") << QByteArray(R"({"type":"habit.toggle"})");
        QTest::newRow("chore id not a string") << QByteArray(R"({"type":"chore.done","id":7})");
        QTest::newRow("capture without text") << QByteArray(R"({"type":"capture"})");
        QTest::newRow("capture of blanks") << QByteArray(R"({"type":"capture","text":"  "})");
        // The one row with nothing wrong in its form. An id that matches no chore is refused with
        // the same status as the malformed bodies.
        QTest::newRow("unknown chore") << QByteArray(R"({"type":"chore.done","id":"no-such"})");
    }

    void malformedActionsAreRefused()
    {
        QFETCH(QByteArray, body);
        const Reply reply = post(body);
        QCOMPARE(reply.status, 422);
        // The text has to be a string, since toString() gives an empty one for other JSON types.
        // The client tests show such a text under a 422 being passed on as the message.
        QVERIFY(!QJsonDocument::fromJson(reply.body).object().value("error").toString().isEmpty());
    }

    void logShowsRequestsButNeverTheToken()
    {
        get();
        QTRY_VERIFY(log().contains("GET /api/briefing 200\n"));
        // The two checks from here on make no request of their own: the 401 comes from
        // tokenIsRequired() and the 422 from malformedActionsAreRefused(). Run alone, this test
        // would not find them.
        QVERIFY(log().contains("GET /api/briefing 401\n"));
        QVERIFY(log().contains("POST /api/briefing/action 422\n"));
        QVERIFY(!log().contains(kToken));
        // The error channel has not been read before, as log() takes standard output only, so this
        // covers what was written there since the start.
        QVERIFY(!m_server.readAllStandardError().contains(kToken));
    }
};

// A QCoreApplication is enough for the process and the network events, so the test runs without a
// display.
QTEST_GUILESS_MAIN(DemoServerTest)
#include "demo_server_test.moc"
