// Prints, one JSON object a line, documents together with the program's own verdict on each,
// for schemas_test.py to hold the JSON Schemas in docs/ against:
//
//   {"schema": "briefing" | "request" | "result" | "error", "name": …,
//    "body": base64 of the bytes, "accepted": whether the program reads it as one}
//
// The briefings are the tests' fixtures, the demo server's documents through a made-up day,
// every value of the full fixture removed or replaced by every other JSON type, and the
// integer and timestamp literals the decoder takes or refuses. The verdicts come from the
// decoder itself, so the schema has to agree with the code as it is, not with a list kept
// by hand.

#include "demo_state.h"
#include "model/decoding.h"
#include "service/pinnet_action.h"
#include "service/pinnet_service.h"
#include "support/briefing_json.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cstdio>

using namespace pinnet;
namespace fx = pinnet::test;

namespace {

// The body is carried as base64 because many cases are not valid JSON, and one is not even valid
// UTF-8. Placed in the line directly they could not be passed on byte for byte.
void report(const char *schema, const QString &name, const QByteArray &body, bool accepted)
{
    const QJsonObject line{{"schema", QString::fromLatin1(schema)},
                           {"name", name},
                           {"body", QString::fromLatin1(body.toBase64())},
                           {"accepted", accepted}};
    // Compact output has no line breaks of its own, so the one added here marks the end of the
    // record and the reader can split on it.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
}

// decodeBriefing() returns a variant. Holding a Briefing counts as accepted, and any other
// alternative as refused, whatever the reason was.
void briefing(const QString &name, const QByteArray &body)
{
    report("briefing", name, body, std::holds_alternative<Briefing>(decodeBriefing(body)));
}

// The verdict is whether an optional came back filled, not what it says: a well-formed reply with
// "ok" set to false is still a reply.
void result(const QString &name, const QByteArray &body)
{
    report("result", name, body, readActionResult(body).has_value());
}

void error(const QString &name, const QByteArray &body)
{
    report("error", name, body, PinnetService::errorMessage(body).has_value());
}

// Every path to a value in `node`: "chores.top[0].id", "eventsToday[1]", …
void collectPaths(const QJsonValue &node, const QString &path, QStringList &out)
{
    if (node.isObject()) {
        const QJsonObject object = node.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // At the top level the path is still empty, and a dot in front of the key would make a
            // path such as ".habits".
            const QString child = path.isEmpty() ? it.key() : path + '.' + it.key();
            out.append(child);
            collectPaths(it.value(), child, out);
        }
    } else if (node.isArray()) {
        const QJsonArray array = node.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // An index follows its array without a dot, giving "chores.top[0]", and a key inside
            // that element then adds ".id".
            const QString child = path + '[' + QString::number(i) + ']';
            out.append(child);
            collectPaths(array.at(i), child, out);
        }
    }
}

void fixtures()
{
    briefing("fixture: minimal", fx::bytes(fx::minimalBriefing()));
    briefing("fixture: full", fx::bytes(fx::fullBriefing()));
    briefing("fixture: full, 12 events", fx::bytes(fx::fullBriefing(12)));
}

void demoServer()
{
    // A fixed start in UTC keeps these cases the same on every run and in every time zone, since
    // all later times are offsets from it.
    const QDateTime start(QDate(2026, 3, 14), QTime(9, 41), QTimeZone::utc());
    demo::DemoState state(start, std::chrono::milliseconds(4000));
    // Both lambdas hold the same state by reference, so an action applied below shows in the
    // documents served after it. The order of the calls is part of the test data.
    const auto serve = [&state](const QString &name, const QDateTime &at) {
        briefing("demo: " + name, QJsonDocument(state.briefing(at)).toJson());
    };
    const auto act = [&state](const QString &name, const QJsonObject &action, const QDateTime &at) {
        // The action goes in as bytes, the form in which a request body arrives, so the demo's own
        // parsing is exercised too.
        const demo::ActionOutcome outcome =
            state.apply(QJsonDocument(action).toJson(QJsonDocument::Compact), at);
        const QByteArray body = QJsonDocument(outcome.body).toJson(QJsonDocument::Compact);
        // Integer division picks out the status class: 200 and 202 both give 2, while 404 gives 4.
        // Replies in the 2xx range are held against the result schema and the rest against the
        // error schema.
        if (outcome.status / 100 == 2)
            result("demo reply: " + name, body);
        else
            error("demo reply: " + name, body);
    };

    serve("at start", start);
    serve("20 minutes on", start.addSecs(20 * 60));
    // Thirteen hours after 09:41 is 22:41 on the same day.
    serve("late in the evening", start.addSecs(13 * 3600));
    act("habit toggled", {{"type", "habit.toggle"}, {"id", "h-water"}}, start.addSecs(60));
    act("chore done", {{"type", "chore.done"}, {"id", "c-bins"}}, start.addSecs(61));
    act("capture", {{"type", "capture"}, {"text", "Call the plumber"}}, start.addSecs(62));
    act("spending refresh", {{"type", "spending.refresh"}}, start.addSecs(63));
    // One second after the first refresh, so this reply comes from a state in which a refresh has
    // just been asked for.
    act("spending refresh again", {{"type", "spending.refresh"}}, start.addSecs(64));
    act("unknown habit", {{"type", "habit.toggle"}, {"id", "nope"}}, start.addSecs(65));
    act("unknown type", {{"type", "weather"}}, start.addSecs(66));
    // Two minutes after the start and 57 seconds after the first refresh. Unlike the three
    // documents above, this one reflects the habit, chore and capture actions.
    serve("after the actions, spending published", start.addSecs(120));
}

// The full fixture with each value removed, and replaced by a value of each JSON type.
void mutations()
{
    // The fixture is never changed. Each case is built from it anew and differs in a single place,
    // so a disagreement between schema and decoder points at one value.
    const QJsonObject full = fx::fullBriefing();
    QStringList paths;
    collectPaths(full, QString(), paths);
    // Strings and numbers come in two kinds each, because an empty string or a fraction may be
    // judged differently from "x" or 7. Some replacements have the type the field already had, so
    // not every case is meant to be refused.
    const QList<std::pair<const char *, QJsonValue>> replacements = {
        {"null", QJsonValue()},       {"a string", QStringLiteral("x")},
        {"an empty string", ""},      {"an integer", 7},
        {"a fraction", 2.5},          {"true", true},
        {"an object", QJsonObject()}, {"an array", QJsonArray()},
    };
    for (const QString &path : paths) {
        // Elements of arrays are not removed, only replaced. So "chores.top[0]" yields eight
        // cases, while "chores.top[0].id" yields nine, the missing one included.
        if (!path.endsWith(']')) briefing(path + " missing", fx::bytes(fx::without(full, path)));
        for (const auto &[what, value] : replacements)
            briefing(path + " as " + what, fx::bytes(fx::with(full, path, value)));
    }
    // Unknown keys are ignored at every level; keys are case-sensitive.
    QJsonObject extra = fx::with(full, "weather", QJsonObject{{"high", 21}});
    extra = fx::with(extra, "eventsToday[0].attendees", QJsonArray{"a"});
    extra = fx::with(extra, "spending.top[0].trend", QJsonValue());
    briefing("unknown keys", fx::bytes(extra));
    // The same value is put back under the capitalised name, so the letter case is the one
    // difference.
    briefing("a key in another case",
             fx::bytes(fx::with(fx::without(full, "habits"), "Habits", full.value("habits"))));
    // Events in the minimal document too: an event of the least it may hold.
    briefing("the least an event holds",
             fx::bytes(fx::with(fx::minimalBriefing(), "eventsToday",
                                QJsonArray{QJsonObject{{"title", ""}, {"allDay", false}}})));
}

void literals()
{
    const QJsonObject full = fx::fullBriefing();
    // Written as raw text, because going through a QJsonValue could lose the spelling: 3.0, 3e0
    // and 30e-1 are all the number 3. 9007199254740993 is 2^53 + 1, the first whole number a
    // double can't hold. 9223372036854775807 is the largest 64-bit integer. Of the two long
    // negatives, the one ending in 6832 lies halfway to the next double and rounds to -2^63, while
    // 6833 rounds away from it.
    for (const char *literal : {"42",
                                "-3",
                                "-0",
                                "0.0",
                                "3.0",
                                "3e0",
                                "30e-1",
                                "3.5",
                                "1e-1",
                                "9007199254740993",
                                "9223372036854775807",
                                "9223372036854775808",
                                "-9223372036854775808",
                                "-9223372036854775809",
                                "-9223372036854776832",
                                "-9223372036854776833",
                                "9.2233720368547e18",
                                "9223372036854775807.0",
                                "1e19",
                                "1E2",
                                "\"3\"",
                                "true"}) {
        // Every literal is tried in two integer fields, one inside a list entry and one in a plain
        // object, so that the schema can't be right in one and wrong in the other.
        briefing(QStringLiteral("daysOverdue %1").arg(literal),
                 fx::withRaw(full, "chores.top[0].daysOverdue", literal));
        briefing(QStringLiteral("habits.total %1").arg(literal),
                 fx::withRaw(full, "habits.total", literal));
    }
    // An amount of money may have a fraction, so this field gets its own literals: 1.5e3 stands
    // for 1500, and the quoted number and null test the type.
    for (const char *literal : {"1100", "-20.5", "1.5e3", "0", "\"1100\"", "null"})
        briefing(QStringLiteral("sameDayLastMonth %1").arg(literal),
                 fx::withRaw(full, "spending.sameDayLastMonth", literal));

    // The entries down to the offset -23:59 are well-formed, and those after it mostly depart from
    // the form in one detail. For leap days, 2000 divides by 400 and has a 29 February, while 1900
    // and 2100 divide by 100 only and have none. The digit U+0661 and the letter U+FF3A catch
    // patterns that accept more than ASCII. The final line break catches a Python pattern ending
    // in $, which also matches just before one.
    const QStringList timestamps = {"2024-05-01T07:30:00Z",
                                    "2024-05-01T09:30:00.250+02:00",
                                    "2024-05-01T02:00:00-05:30",
                                    "2024-05-01T07:30:00-00:00",
                                    "2024-05-01T07:30:00.5Z",
                                    "2024-05-01T07:30:00.000250Z",
                                    "2024-05-01T07:30:00.1234567890123Z",
                                    "2024-05-01t07:30:00z",
                                    "1970-01-01T00:00:00Z",
                                    "0000-02-29T00:00:00Z",
                                    "2024-02-29T00:00:00Z",
                                    "2000-02-29T12:00:00Z",
                                    "2024-12-31T23:59:59Z",
                                    "2024-05-01T23:30:00-23:59",
                                    "2024-05-01",
                                    "2024-05-01T07:30:00",
                                    "2024-05-01T07:30:00.250",
                                    "2024-05-01 07:30:00Z",
                                    "2024-05-01T07:30Z",
                                    "2024-05-01T07:30:00.Z",
                                    "2024-05-01T07:30:00,5Z",
                                    "2024-05-01T07:30:00+0200",
                                    "2024-05-01T07:30:00+02",
                                    "2024-05-01T07:30:00+24:00",
                                    "2024-05-01T07:30:00+02:60",
                                    "2024-00-01T07:30:00Z",
                                    "2024-13-01T07:30:00Z",
                                    "2024-05-00T07:30:00Z",
                                    "2024-04-31T07:30:00Z",
                                    "2024-06-31T07:30:00Z",
                                    "2024-09-31T07:30:00Z",
                                    "2024-11-31T07:30:00Z",
                                    "2024-01-31T07:30:00Z",
                                    "2023-02-29T07:30:00Z",
                                    "1900-02-29T07:30:00Z",
                                    "2100-02-29T07:30:00Z",
                                    "2024-02-30T07:30:00Z",
                                    "2024-05-01T24:00:00Z",
                                    "2024-05-01T07:60:00Z",
                                    "2016-12-31T23:59:60Z",
                                    "2024-5-01T07:30:00Z",
                                    "20240-05-01T07:30:00Z",
                                    " 2024-05-01T07:30:00Z",
                                    "2024-05-01T07:30:00Z ",
                                    "2024-05-01T07:30:00Z\n",
                                    "\n2024-05-01T07:30:00Z",
                                    "2024-05-01T07:30:00Zjunk",
                                    QStringLiteral("2024-05-0\u0661T07:30:00Z"),
                                    QStringLiteral("2024-05-01T07:30:00\uFF3A"),
                                    "",
                                    "1714548600"};
    // Tried as the start of a listed event and as the end of the next event, since the schema has
    // to describe a timestamp in both places.
    for (const QString &text : timestamps) {
        briefing("start " + text, fx::bytes(fx::with(full, "eventsToday[0].start", text)));
        briefing("nextEvent end " + text, fx::bytes(fx::with(full, "nextEvent.end", text)));
    }
}

// Bodies that are no JSON object at all: the schema cannot take them either.
void notObjects()
{
    const QByteArray good = fx::bytes(fx::fullBriefing());
    briefing("empty body", QByteArray());
    briefing("HTML", "<html>oops</html>");
    // One byte short of the complete document, as when a transfer breaks off.
    briefing("truncated", good.left(good.size() - 1));
    briefing("trailing garbage", good + " x");
    // NaN is not a JSON token at all. The number 1e400 in the next case does follow the grammar,
    // but lies beyond the largest double, about 1.8e308.
    briefing("NaN", fx::withRaw(fx::fullBriefing(), "spending.mtd", "NaN"));
    briefing("1e400", fx::withRaw(fx::fullBriefing(), "generatedAt", "1e400"));
    // The byte FF occurs nowhere in valid UTF-8. The base64 in report() carries it to the reader
    // unchanged.
    briefing("invalid UTF-8", fx::withRaw(fx::fullBriefing(), "date", "\"\xff\""));
    // These are valid JSON, but the root is not an object.
    for (const char *root : {"[]", "null", "\"briefing\"", "7", "true"})
        briefing(QStringLiteral("root %1").arg(root), root);
}

// Requests are written by the program and not read by it, so there is no decoder here to ask. The
// verdicts are therefore fixed: true for whatever PinnetAction builds, false for the bodies in the
// list below.
void actions()
{
    // What the program sends: each must be a valid request.
    for (const PinnetAction &action :
         {PinnetAction::habitToggle("h-water"), PinnetAction::choreDone("c-bins"),
          PinnetAction::capture("Line one\nline two"), PinnetAction::spendingRefresh()})
        report("request", "sent: " + action.body().value("type"), action.jsonBody(), true);
    // And what it never sends.
    const QList<std::pair<const char *, const char *>> never = {
        {"no type", R"({"id":"h1"})"},
        {"unknown type", R"({"type":"weather"})"},
        {"habit without id", R"({"type":"habit.toggle"})"},
        {"chore id a number", R"({"type":"chore.done","id":5})"},
        {"empty capture", R"({"type":"capture","text":""})"},
        {"capture without text", R"({"type":"capture"})"},
        {"type in capitals", R"({"type":"HABIT.TOGGLE","id":"h1"})"},
        {"an array", "[]"},
    };
    // If the schema took one of these, it would describe more than the program sends.
    for (const auto &[name, body] : never)
        report("request", QString::fromLatin1(name), body, false);

    // Covers absent keys, null, wrong types, an unknown key and bodies that are no object. The
    // body serves as the name of its case, except for the empty one, which would leave the case
    // without a name.
    for (const char *body :
         {"{}", R"({"ok":true})", R"({"ok":false,"reason":"Already done today"})",
          R"({"ok":true,"queued":false,"reason":"Refreshed a minute ago"})", R"({"ok":null})",
          R"({"queued":true,"extra":[1,2]})", R"({"ok":"yes"})", R"({"ok":1})",
          R"({"queued":"false"})", R"({"reason":5})", R"({"reason":{"text":"x"}})", "[]", "null",
          "\"ok\"", "", "<html></html>"})
        result(QString::fromLatin1(body).isEmpty() ? "empty" : QString::fromLatin1(body), body);

    // An empty message and one with an extra key stand beside values of the wrong type, a missing
    // "error" key and a body that is plain text.
    for (const char *body : {R"({"error":"No such habit"})", R"({"error":""})",
                             R"({"error":"x","code":7})", R"({"error":5})", R"({"error":null})",
                             R"({"message":"x"})", "{}", "[]", R"(["error"])", "Not found"})
        error(QString::fromLatin1(body), body);
}

} // namespace

// The groups are independent of each other, and their order sets just the order of the lines.
// Nothing is judged here: the exit code is 0 whatever the verdicts are, and comparing them with
// the schemas is left to the script that reads the output.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    fixtures();
    demoServer();
    mutations();
    literals();
    notObjects();
    actions();
    // Output to a pipe is buffered, so the last records may still be in memory at this point.
    std::fflush(stdout);
    return 0;
}
