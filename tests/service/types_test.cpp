// Errors, action bodies, action results and the action URL: the parts of the client that
// need no network.

#include "service/pinnet_action.h"
#include "service/pinnet_error.h"
#include "service/pinnet_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace pinnet;

// Checks the client's value types and static helpers by feeding them fixed input and comparing the
// results. Most tests come in pairs: the function ending in _data fills a table, and its partner
// runs once per row, fetching the columns by name with the exact type they were added with. The
// declarations here let the three types travel through those tables. The tests share no state, so
// their order does not matter.
Q_DECLARE_METATYPE(pinnet::PinnetError)
Q_DECLARE_METATYPE(pinnet::PinnetAction)
Q_DECLARE_METATYPE(pinnet::ActionResult)

class ServiceTypesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows pin down the retry rule: network errors, status 429 and the 5xx statuses shown may
    // be tried again, the rest not. 428 and 499 sit just below the two limits, so a comparison
    // that is off by one shows up. The status is 0 for each kind other than a server error.
    void errorMessages_data()
    {
        QTest::addColumn<PinnetError>("error");
        QTest::addColumn<int>("kind"); // what callers switch over
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retryable");

        using K = PinnetError::Kind;
        // Kinds are compared as int, so the column needs no metatype for the enum and a mismatch
        // prints as two numbers.
        const int network = int(K::networkError);
        const int server = int(K::serverError);

        // The text given to a network error comes back unchanged as its description; a server
        // error builds its text from the status instead.
        QTest::newRow("network") << PinnetError::networkError(QStringLiteral("Connection refused"))
                                 << network << 0 << QStringLiteral("Connection refused") << true;
        QTest::newRow("503") << PinnetError::serverError(503) << server << 503
                             << QStringLiteral("Server error (503)") << true;
        QTest::newRow("500") << PinnetError::serverError(500) << server << 500
                             << QStringLiteral("Server error (500)") << true;
        QTest::newRow("429") << PinnetError::serverError(429) << server << 429
                             << QStringLiteral("Server error (429)") << true;
        QTest::newRow("428") << PinnetError::serverError(428) << server << 428
                             << QStringLiteral("Server error (428)") << false;
        QTest::newRow("499") << PinnetError::serverError(499) << server << 499
                             << QStringLiteral("Server error (499)") << false;
        QTest::newRow("404") << PinnetError::serverError(404) << server << 404
                             << QStringLiteral("Server error (404)") << false;
        QTest::newRow("302") << PinnetError::serverError(302) << server << 302
                             << QStringLiteral("Server error (302)") << false;
        QTest::newRow("rejected") << PinnetError::actionRejected(QStringLiteral("Habit not found"))
                                  << int(K::actionRejected) << 0
                                  << QStringLiteral("Habit not found") << false;
        QTest::newRow("notConfigured") << PinnetError::notConfigured() << int(K::notConfigured) << 0
                                       << QStringLiteral("Endpoint URL or token not set") << false;
        QTest::newRow("invalidURL") << PinnetError::invalidURL() << int(K::invalidURL) << 0
                                    << QStringLiteral("Invalid endpoint URL") << false;
        QTest::newRow("unauthorized") << PinnetError::unauthorized() << int(K::unauthorized) << 0
                                      << QStringLiteral("Token rejected (401)") << false;
        QTest::newRow("invalidResponse")
            << PinnetError::invalidResponse() << int(K::invalidResponse) << 0
            << QStringLiteral("Invalid response from server") << false;
        QTest::newRow("invalidToken")
            << PinnetError::invalidToken() << int(K::invalidToken) << 0
            << QStringLiteral("The stored token has a line break in it \u2014 enter it again in "
                              "Settings")
            << false;
    }

    void errorMessages()
    {
        QFETCH(PinnetError, error);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, retryable);
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.status(), status);
        QCOMPARE(error.errorDescription(), message);
        QCOMPARE(error.isRetryable(), retryable);
    }

    // Every kind has a text of its own: a kind added without one would show an empty
    // banner, two sharing one would hide which failure it was.
    void everyKindHasItsOwnMessage()
    {
        // Kept by hand: a new kind must be added here to be checked, as the loop sees only what
        // the list holds. Network errors and rejected actions show the text they are given, so the
        // sample texts have to differ from each other and from the fixed ones.
        const QList<PinnetError> all{
            PinnetError::networkError(QStringLiteral("Connection refused")),
            PinnetError::serverError(500),
            PinnetError::actionRejected(QStringLiteral("No such habit")),
            PinnetError::notConfigured(),
            PinnetError::invalidURL(),
            PinnetError::unauthorized(),
            PinnetError::invalidResponse(),
            PinnetError::invalidToken(),
        };
        // Sets drop duplicates. With eight errors in the list, two sharing a text would leave
        // seven messages, and the size check at the end would fail.
        QSet<int> kinds;
        QSet<QString> messages;
        for (const PinnetError &error : all) {
            kinds.insert(int(error.kind()));
            QVERIFY(!error.errorDescription().isEmpty());
            messages.insert(error.errorDescription());
        }
        // Guards the list itself: naming one kind twice would make this count fall short.
        QCOMPARE(kinds.size(), all.size());
        QCOMPARE(messages.size(), all.size());
    }

    void actionBodies_data()
    {
        QTest::addColumn<PinnetAction>("action");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("habit") << PinnetAction::habitToggle(QStringLiteral("h1"))
                               << QByteArray(R"({"id":"h1","type":"habit.toggle"})");
        QTest::newRow("chore") << PinnetAction::choreDone(QStringLiteral("c 7"))
                               << QByteArray(R"({"id":"c 7","type":"chore.done"})");
        // Quotes, a character outside ASCII and a line break, each of which has to survive the way
        // into JSON and back.
        QTest::newRow("capture") << PinnetAction::capture(QStringLiteral("Call \"Bo\" ✓\n"))
                                 << QByteArray(
                                        "{\"text\":\"Call \\\"Bo\\\" ✓\\n\",\"type\":\"capture\"}");
        QTest::newRow("spending") << PinnetAction::spendingRefresh()
                                  << QByteArray(R"({"type":"spending.refresh"})");
    }

    void actionBodies()
    {
        QFETCH(PinnetAction, action);
        QFETCH(QByteArray, json);
        // Both sides are parsed before they are compared, so the order of the keys in the body
        // does not matter.
        const QJsonObject expected = QJsonDocument::fromJson(json).object();
        QCOMPARE(QJsonDocument::fromJson(action.jsonBody()).object(), expected);
        // Holds for the capture row too, though its text ends in a line break: JSON writes that as
        // a backslash and an n, not as the raw byte.
        QVERIFY(!action.jsonBody().contains('\n')); // compact
        // Equal sizes together with the loop below make the two maps equal: each expected key has
        // its value, and there is no room for an extra one.
        QCOMPARE(action.body().size(), expected.size());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(action.body().value(it.key()), it.value().toString());
    }

    // Two rules meet here. A body that is no JSON object, or that has a known key of the wrong
    // type, reads as applied. In an object that fits, a key that is absent or null leaves its
    // member at the default.
    void actionResults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ActionResult>("result");

        const ActionResult applied{true, std::nullopt, std::nullopt};
        QTest::newRow("empty body") << QByteArray() << applied;
        QTest::newRow("not JSON") << QByteArray("<html>ok</html>") << applied;
        QTest::newRow("array") << QByteArray("[true]") << applied;
        QTest::newRow("ok as string") << QByteArray(R"({"ok":"true"})") << applied;
        // One field of the wrong type discards the whole object: the false in "ok" is dropped
        // along with the number, and the result is a plain success.
        QTest::newRow("queued as number") << QByteArray(R"({"ok":false,"queued":1})") << applied;
        QTest::newRow("reason as number") << QByteArray(R"({"ok":false,"reason":3})") << applied;
        QTest::newRow("empty object") << QByteArray("{}") << ActionResult{};
        QTest::newRow("nulls are absent")
            << QByteArray(R"({"ok":null,"queued":null,"reason":null})") << ActionResult{};
        QTest::newRow("refused with reason")
            << QByteArray(R"({"ok":false,"reason":"Already done"})")
            << ActionResult{false, std::nullopt, QStringLiteral("Already done")};
        // A false "queued" is kept as false and stays distinct from an absent one, which is
        // nullopt.
        QTest::newRow("queued, unknown keys ignored")
            << QByteArray(R"({"ok":true,"queued":false,"reason":"Ran a minute ago","eta":5})")
            << ActionResult{true, false, QStringLiteral("Ran a minute ago")};
    }

    void actionResults()
    {
        QFETCH(QByteArray, body);
        QFETCH(ActionResult, result);
        QCOMPARE(decodeActionResult(body), result);
    }

    // The endpoint is handled as plain text, not as a parsed URL: white space goes from both ends,
    // then slashes from both ends, then "/action" is added.
    void actionURL_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("url");

        // Plain literals fit the QString columns because QTestData's stream operator turns a const
        // char pointer into a QString.
        QTest::newRow("plain") << "https://h.example/api/briefing"
                               << "https://h.example/api/briefing/action";
        QTest::newRow("one slash") << "https://h.example/api/briefing/"
                                   << "https://h.example/api/briefing/action";
        QTest::newRow("three slashes") << "https://h.example/api/briefing///"
                                       << "https://h.example/api/briefing/action";
        QTest::newRow("white space first") << " \thttps://h.example/b/ \n"
                                           << "https://h.example/b/action";
        // Fixes the order of the steps. No white space stands at the ends, so only the last slash
        // goes; the space this uncovers stays, as trimming is not repeated.
        QTest::newRow("slash after space") << "https://h.example/b/ /"
                                           << "https://h.example/b/ /action";
        QTest::newRow("leading slashes") << "//h.example/b"
                                         << "h.example/b/action";
        QTest::newRow("query kept") << "https://h.example/b?k=1"
                                    << "https://h.example/b?k=1/action";
        // Nothing is left after trimming, so the result is the bare suffix and not an empty
        // string.
        QTest::newRow("blank") << "  \n"
                               << "/action";
        QTest::newRow("only slashes") << "///"
                                      << "/action";
    }

    void actionURL()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, url);
        QCOMPARE(PinnetService::actionURL(endpoint), url);
    }

    // A message is found only when the body is a JSON object whose "error" is a string; all other
    // bodies give nullopt and not an empty text.
    void errorMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("message");

        QTest::newRow("message") << QByteArray(R"({"error":"Unknown habit"})")
                                 << std::optional<QString>(QStringLiteral("Unknown habit"));
        // Present but empty, which differs from absent. A null QString equals an empty one in Qt,
        // so this matches whichever of the two the parser returns.
        QTest::newRow("empty message")
            << QByteArray(R"({"error":""})") << std::optional<QString>(QString());
        QTest::newRow("other keys only")
            << QByteArray(R"({"message":"x","detail":"y"})") << std::optional<QString>();
        // Text nested inside "error" is not searched for.
        QTest::newRow("not a string")
            << QByteArray(R"({"error":{"text":"x"}})") << std::optional<QString>();
        QTest::newRow("null") << QByteArray(R"({"error":null})") << std::optional<QString>();
        QTest::newRow("array") << QByteArray(R"([{"error":"x"}])") << std::optional<QString>();
        QTest::newRow("html") << QByteArray("<h1>Not Found</h1>") << std::optional<QString>();
        QTest::newRow("empty") << QByteArray() << std::optional<QString>();
    }

    void errorMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(PinnetService::errorMessage(body), message);
    }
};

QTEST_GUILESS_MAIN(ServiceTypesTest)
#include "types_test.moc"
