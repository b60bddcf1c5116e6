/*
 * Checks the JSON decoder from three sides: whole briefing documents through decodeBriefing,
 * timestamp strings through parseTimestamp, and the JsonReader underneath them. Document tests
 * mostly start from a complete fixture, change one spot named by a path such as
 * "chores.top[0].room", and then compare either the whole decoded value or the path and detail of
 * the error. Edits that a QJsonObject can hold go through with and without; literals it could not
 * carry unchanged go into the text through withRaw. No state is kept between tests, so they can
 * run in any order or alone.
 */
#include "model/decoding.h"
#include "support/briefing_json.h"

#include <QTest>

using namespace pinnet;
namespace fx = pinnet::test;

namespace {

// Expected instants are built from this by adding seconds: 7.5 * 3600 = 27000 more gives
// 1714548600, which is 07:30:00Z.
constexpr double kMay1 = 1714521600.0; // 2024-05-01T00:00:00Z

// The briefing, or a test failure that shows where and why decoding stopped.
std::optional<Briefing> decoded(const QByteArray &body)
{
    const BriefingResult result = decodeBriefing(body);
    if (const auto *error = std::get_if<DecodeError>(&result)) {
        // The warning by itself fails nothing. The caller has to QVERIFY the returned optional
        // before using it, and this line then explains why it was empty.
        qWarning("decoding failed at '%s': %s", qPrintable(error->path), qPrintable(error->detail));
        return std::nullopt;
    }
    return std::get<Briefing>(result);
}

// The reverse of decoded(): an empty result means the body was accepted, so a QVERIFY on it
// catches input that should have been refused. It prints nothing, since an error is the expected
// outcome here. The error is copied out because the variant holding it ends with the function.
std::optional<DecodeError> decodeError(const QByteArray &body)
{
    const BriefingResult result = decodeBriefing(body);
    if (const auto *error = std::get_if<DecodeError>(&result)) return *error;
    return std::nullopt;
}

} // namespace

// Qt Test finds these slots by name through the meta-object. A slot ending in _data runs first and
// fills a table, then its namesake runs once for each row. The two names must stay in step, and a
// new test must be declared among the private slots to run at all.
class TestDecoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void minimalDocument();
    void fullDocument();
    void optionalAbsent_data();
    void optionalAbsent();
    void rejected_data();
    void rejected();
    void missingRequired_data();
    void missingRequired();
    void integers_data();
    void integers();
    void numbers_data();
    void numbers();
    void unknownKeysIgnored();
    void timestamps_data();
    void timestamps();
    void badDateInDocument_data();
    void badDateInDocument();
    void readerFirstFailureSticks();
};

// Pins what the smallest accepted document turns into: empty lists and zero counts stay present,
// while nextEvent, spending and productiveShare come out absent rather than as default values.
void TestDecoding::minimalDocument()
{
    const auto b = decoded(fx::bytes(fx::minimalBriefing()));
    QVERIFY(b);
    QCOMPARE(b->date, QStringLiteral("2024-05-01"));
    // generatedAt travels as a number of Unix seconds, here 07:53:20Z on the same day, whereas
    // event start and end travel as text. A quoted number here, or a bare number there, is
    // rejected.
    QCOMPARE(b->generatedAt, 1714550000.0);
    QVERIFY(!b->nextEvent);
    QVERIFY(b->eventsToday.isEmpty());
    QCOMPARE(b->chores.count, 0);
    QVERIFY(b->chores.top.isEmpty());
    QCOMPARE(b->habits.done, 0);
    QCOMPARE(b->habits.total, 0);
    QVERIFY(b->habits.items.isEmpty());
    // focus itself is a required key, and only its productiveShare may be left out.
    QVERIFY(!b->focus.productiveShare);
    QVERIFY(!b->spending);
}

void TestDecoding::fullDocument()
{
    // The argument asks for four events, which the checks by index below rely on.
    const auto b = decoded(fx::bytes(fx::fullBriefing(4)));
    QVERIFY(b);

    QCOMPARE(b->eventsToday.size(), 4);
    const BriefEvent &standup = b->eventsToday.at(0);
    QCOMPARE(standup.title, QStringLiteral("Standup"));
    // Optionals are compared with plain ==, so the sum must match to the last bit. That works
    // because 0.25 is exact in binary: the value stands for 07:30:00.250Z.
    QCOMPARE(standup.start, std::optional<Instant>(kMay1 + 7.5 * 3600 + 0.25));
    QCOMPARE(standup.end, std::optional<Instant>(kMay1 + 8 * 3600));
    QCOMPARE(standup.allDay, false);
    QCOMPARE(standup.location, std::optional<QString>("Room 4"));
    QCOMPARE(standup.feed, std::optional<QString>("Work"));
    QCOMPARE(standup.meetingUrl, std::optional<QString>("https://meet.example.com/abc"));
    QVERIFY(b->nextEvent);
    // nextEvent is an object of its own in the document, not a reference into the list. Comparing
    // the two whole covers all the event's compared fields for that second place in one step.
    QCOMPARE(*b->nextEvent, standup);

    // An event without start and end decodes with both absent.
    const BriefEvent &holiday = b->eventsToday.at(1);
    QCOMPARE(holiday.title, QStringLiteral("Holiday"));
    QVERIFY(holiday.allDay);
    QVERIFY(!holiday.start);
    QVERIFY(!holiday.end);
    QVERIFY(!holiday.location);
    // Document order.
    QCOMPARE(b->eventsToday.at(2).title, QStringLiteral("Event 2"));
    QCOMPARE(b->eventsToday.at(3).title, QStringLiteral("Event 3"));
    // 10.75 hours is 10:45, so this end is 10:45:00.500Z.
    QCOMPARE(b->eventsToday.at(2).end, std::optional<Instant>(kMay1 + 10.75 * 3600 + 0.5));

    // The count and the list are separate values that happen to agree here. Nothing ties them
    // together: a document with a count of 4 and an empty top decodes too.
    QCOMPARE(b->chores.count, 2);
    QCOMPARE(b->chores.top.size(), 2);
    QCOMPARE(b->chores.top.at(0), (Chore{"c1", "Dishes", "Kitchen", 0}));
    // 0 days overdue is a value, not absence.
    QVERIFY(b->chores.top.at(0).daysOverdue.has_value());
    QCOMPARE(b->chores.top.at(1), (Chore{"c2", "Vacuum", "Hall", std::nullopt}));

    QCOMPARE(b->habits.done, 1);
    QCOMPARE(b->habits.total, 2);
    QCOMPARE(b->habits.items.size(), 2);
    QCOMPARE(b->habits.items.at(0), (Habit{"h1", "Read", true, 1, 1, 12}));
    QCOMPARE(b->habits.items.at(1), (Habit{"h2", "Water", false, 3, 8, 0}));

    QCOMPARE(b->focus.productiveShare, std::optional<double>(0.42));

    QVERIFY(b->spending);
    const Spending &s = *b->spending;
    QCOMPARE(s.mtd, 1234.5);
    QCOMPARE(s.sameDayLastMonth, 1100.0);
    QCOMPARE(s.deltaFraction, std::optional<double>(0.123));
    QCOMPARE(s.asOf, QStringLiteral("this morning"));
    QCOMPARE(s.generatedAt, 1714540000.5);
    QCOMPARE(s.stale, false);
    QCOMPARE(s.top.size(), 2);
    QCOMPARE(s.top.at(0), (Bucket{"food", "Food", "🍔", "#33AA77", 400.25}));
    // An unusable colour is kept as sent; only the swatch is lost later.
    QCOMPARE(s.top.at(1), (Bucket{"travel", "Travel", "✈", "zz", 90.0}));
}

// A path listed here also needs a branch in optionalAbsent(), otherwise the expected value is left
// unchanged and the row fails. It must also name something the full fixture has set, or removing
// it would prove nothing. The daysOverdue row uses a chore with 0 days, so it also shows that
// absence is not turned into 0.
void TestDecoding::optionalAbsent_data()
{
    QTest::addColumn<QString>("path");
    const char *paths[] = {"nextEvent",
                           "spending",
                           "focus.productiveShare",
                           "eventsToday[0].start",
                           "eventsToday[0].end",
                           "eventsToday[0].location",
                           "eventsToday[0].feed",
                           "eventsToday[0].meetingUrl",
                           "chores.top[0].daysOverdue",
                           "spending.deltaFraction"};
    for (const char *path : paths)
        QTest::newRow(path) << QString::fromLatin1(path);
}

// Missing and null alike mean absent; nothing else changes.
void TestDecoding::optionalAbsent()
{
    QFETCH(QString, path);
    const QJsonObject full = fx::fullBriefing();
    const auto reference = decoded(fx::bytes(full));
    QVERIFY(reference);

    // The first document lacks the key and the second has it with null, because a
    // default-constructed QJsonValue is null.
    for (const QJsonObject &doc : {fx::without(full, path), fx::with(full, path, QJsonValue())}) {
        const auto b = decoded(fx::bytes(doc));
        QVERIFY(b);
        // A fresh copy for each of the two documents, with just the one field reset.
        Briefing expected = *reference;
        if (path == "nextEvent")
            expected.nextEvent.reset();
        else if (path == "spending")
            expected.spending.reset();
        else if (path == "focus.productiveShare")
            expected.focus.productiveShare.reset();
        else if (path == "eventsToday[0].start")
            expected.eventsToday[0].start.reset();
        else if (path == "eventsToday[0].end")
            expected.eventsToday[0].end.reset();
        else if (path == "eventsToday[0].location")
            expected.eventsToday[0].location.reset();
        else if (path == "eventsToday[0].feed")
            expected.eventsToday[0].feed.reset();
        else if (path == "eventsToday[0].meetingUrl")
            expected.eventsToday[0].meetingUrl.reset();
        else if (path == "chores.top[0].daysOverdue")
            expected.chores.top[0].daysOverdue.reset();
        else if (path == "spending.deltaFraction")
            expected.spending->deltaFraction.reset();
        // Comparing whole briefings shows that nothing else moved. With eventsToday[0].start gone,
        // for instance, nextEvent must still have its start, although both describe the same
        // event.
        QVERIFY(*b == expected);
    }
}

void TestDecoding::rejected_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("path");
    // An empty string here matches whatever detail is reported, since every string starts with it.
    // Such rows check just the rejection and the path.
    QTest::addColumn<QString>("detail"); // prefix of the detail

    const QJsonObject full = fx::fullBriefing();
    const QByteArray good = fx::bytes(full);

    // The body as a whole.
    QTest::newRow("empty body") << QByteArray() << ""
                                << "Invalid JSON";
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << ""
                              << "Invalid JSON";
    QTest::newRow("truncated") << good.left(good.size() - 1) << ""
                               << "Invalid JSON";
    QTest::newRow("trailing garbage") << good + " x"
                                      << ""
                                      << "Invalid JSON";
    // 1e400 lies beyond the largest double, about 1.8e308. The parser refuses the text before a
    // key is looked up, so the path is empty instead of "generatedAt".
    QTest::newRow("number overflows a double") << fx::withRaw(full, "generatedAt", "1e400") << ""
                                               << "Invalid JSON";
    QTest::newRow("NaN literal") << fx::withRaw(full, "spending.mtd", "NaN") << ""
                                 << "Invalid JSON";
    // This body is well-formed JSON, so it gets past the parser and is refused for the kind of its
    // root, with a detail that differs from "Invalid JSON".
    QTest::newRow("root array") << QByteArray("[" + good + "]") << ""
                                << DecodeDetail::kNotAnObjectRoot;
    // Qt's parser already refuses a scalar at the top; either way it is rejected.
    QTest::newRow("root string") << QByteArray("\"briefing\"") << ""
                                 << "";
    QTest::newRow("root null") << QByteArray("null") << ""
                               << "";
    // Invalid UTF-8 inside a string: a stray byte, an overlong "/", an encoded surrogate,
    // a code point past U+10FFFF, a sequence cut short.
    for (const auto &[name, raw] :
         {std::pair{"utf8 stray byte", "\xff"}, std::pair{"utf8 overlong", "\xc0\xaf"},
          std::pair{"utf8 surrogate", "\xed\xa0\x80"},
          std::pair{"utf8 past max", "\xf4\x90\x80\x80"},
          std::pair{"utf8 truncated", "\xe2\x82"}}) {
        // The bad bytes sit in the value of "date", yet the expected path is empty, because the
        // text fails to parse as a whole before fields are read.
        QTest::newRow(name) << fx::withRaw(full, "date", QByteArray("\"") + raw + "\"") << ""
                            << "Invalid JSON";
    }

    // No coercion between JSON types.
    struct Wrong
    {
        const char *name;
        // Serves twice: it is where the literal is placed and the path the error has to report.
        // Indexes count from 0, so habits.items[1] is the second habit.
        const char *path;
        // Raw JSON text, so the C++ string "1" puts the number 1 into the body, while "\"2\"" puts
        // in a JSON string.
        const char *literal;
        const char *detail;
    };
    const Wrong wrong[] = {
        {"quoted number", "generatedAt", "\"1714550000\"", DecodeDetail::kExpectedNumber},
        {"number as string", "date", "20240501", DecodeDetail::kExpectedString},
        {"1 as boolean", "eventsToday[0].allDay", "1", DecodeDetail::kExpectedBool},
        {"0 as boolean", "spending.stale", "0", DecodeDetail::kExpectedBool},
        {"string as boolean", "habits.items[1].done", "\"false\"", DecodeDetail::kExpectedBool},
        {"string as array", "eventsToday", "\"none\"", DecodeDetail::kExpectedArray},
        {"object as array", "chores.top", "{}", DecodeDetail::kExpectedArray},
        {"array as object", "focus", "[]", DecodeDetail::kExpectedObject},
        {"string as object", "spending", "\"n/a\"", DecodeDetail::kExpectedObject},
        {"number as title", "eventsToday[1].title", "7", DecodeDetail::kExpectedString},
        {"quoted integer", "chores.count", "\"2\"", DecodeDetail::kExpectedInteger},
        {"boolean as integer", "habits.items[0].streak", "true", DecodeDetail::kExpectedInteger},
        {"fraction as integer", "habits.total", "2.5", DecodeDetail::kExpectedInteger},
        {"optional wrong type", "eventsToday[0].meetingUrl", "42", DecodeDetail::kExpectedString},
        {"optional number quoted", "focus.productiveShare", "\"0.4\"",
         DecodeDetail::kExpectedNumber},
        {"string as element", "eventsToday[1]", "\"Lunch\"", DecodeDetail::kExpectedObject},
        {"null element", "habits.items[1]", "null", DecodeDetail::kExpectedObject},
        {"timestamp as number", "eventsToday[0].start", "1714548600",
         DecodeDetail::kExpectedString},
        {"deep in spending", "spending.top[1].amount", "\"90\"", DecodeDetail::kExpectedNumber},
    };
    for (const Wrong &w : wrong) {
        QTest::newRow(w.name) << fx::withRaw(full, w.path, w.literal) << w.path << w.detail;
    }

    // Null under a required key has a detail of its own. The null array element in the table above
    // is reported differently, as an element that is not an object.
    QTest::newRow("null required")
        << fx::bytes(fx::with(full, "eventsToday[1].allDay", QJsonValue()))
        << "eventsToday[1].allDay" << DecodeDetail::kNullValue;
    QTest::newRow("focus missing")
        << fx::bytes(fx::without(full, "focus")) << "focus" << DecodeDetail::kMissingKey;
    // Keys are case-sensitive, with no snake-case mapping.
    QTest::newRow("snake case key")
        << fx::bytes(fx::with(fx::without(full, "eventsToday"), "events_today", QJsonArray()))
        << "eventsToday" << DecodeDetail::kMissingKey;
    // A misspelt key counts as an unknown one and is ignored, so the error names the correct
    // spelling as missing and does not mention the wrong one.
    QTest::newRow("key case") << fx::bytes(fx::with(fx::without(full, "eventsToday[0].allDay"),
                                                    "eventsToday[0].allday", false))
                              << "eventsToday[0].allDay" << DecodeDetail::kMissingKey;
}

void TestDecoding::rejected()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, path);
    QFETCH(QString, detail);
    const auto error = decodeError(body);
    // This check has to come first, because the lines after it dereference the optional.
    QVERIFY2(error, "decoded although it must be rejected");
    QCOMPARE(error->path, path);
    QVERIFY2(error->detail.startsWith(detail), qPrintable(error->detail));
}

void TestDecoding::missingRequired_data()
{
    QTest::addColumn<QString>("path");
    // nextEvent and spending may be absent as a whole, but once present their own required keys
    // are enforced: a nextEvent without a title rejects the document instead of being dropped. The
    // indexes also need a default fixture with at least three events and two entries in each of
    // the other lists.
    const char *paths[] = {
        "date",
        "generatedAt",
        "eventsToday",
        "chores",
        "habits",
        "focus",
        "nextEvent.title",
        "nextEvent.allDay",
        "eventsToday[0].title",
        "eventsToday[2].allDay",
        "chores.count",
        "chores.top",
        "chores.top[1].id",
        "chores.top[0].name",
        "chores.top[0].room",
        "habits.done",
        "habits.total",
        "habits.items",
        "habits.items[0].id",
        "habits.items[1].name",
        "habits.items[1].done",
        "habits.items[1].count",
        "habits.items[0].target",
        "habits.items[0].streak",
        "spending.mtd",
        "spending.sameDayLastMonth",
        "spending.top",
        "spending.asOf",
        "spending.generatedAt",
        "spending.stale",
        "spending.top[0].bucket",
        "spending.top[0].label",
        "spending.top[1].icon",
        "spending.top[1].color",
        "spending.top[1].amount",
    };
    for (const char *path : paths)
        QTest::newRow(path) << QString::fromLatin1(path);
}

// Any required key missing or null rejects the whole document, at its own path.
void TestDecoding::missingRequired()
{
    QFETCH(QString, path);
    const QJsonObject full = fx::fullBriefing();
    // Removing habits.items[1].done, for example, must be reported at exactly that path, not at
    // "habits" or at the list.
    const auto missing = decodeError(fx::bytes(fx::without(full, path)));
    QVERIFY(missing);
    QCOMPARE(missing->path, path);
    QCOMPARE(missing->detail, QString::fromLatin1(DecodeDetail::kMissingKey));

    // For a required key both cases are fatal but keep separate details, unlike optional keys,
    // where missing and null give the same result.
    const auto null = decodeError(fx::bytes(fx::with(full, path, QJsonValue())));
    QVERIFY(null);
    QCOMPARE(null->path, path);
    QCOMPARE(null->detail, QString::fromLatin1(DecodeDetail::kNullValue));
}

// Rows marked false carry a 0 that is not compared. The casts to qint64 are needed because a
// streamed value must have exactly the type of its column, and a bare 42 is an int.
void TestDecoding::integers_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");

    QTest::newRow("plain") << QByteArray("42") << true << qint64(42);
    QTest::newRow("negative") << QByteArray("-3") << true << qint64(-3);
    QTest::newRow("minus zero") << QByteArray("-0") << true << qint64(0);
    // Past 2^53: a double would make it even.
    QTest::newRow("2^53+1") << QByteArray("9007199254740993") << true << qint64(9007199254740993LL);
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true
                               << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true
                               << std::numeric_limits<qint64>::min();
    // Integral values written with a fraction or an exponent are accepted.
    QTest::newRow("3.0") << QByteArray("3.0") << true << qint64(3);
    QTest::newRow("3e0") << QByteArray("3e0") << true << qint64(3);
    // 30e-1 is 3, so what counts is the value and not the way it is written.
    QTest::newRow("30e-1") << QByteArray("30e-1") << true << qint64(3);
    QTest::newRow("3.5") << QByteArray("3.5") << false << qint64(0);
    // One past the maximum. As doubles this number and the maximum are both 2^63, so a decoder
    // that went through double could not accept one and refuse the other.
    QTest::newRow("past int64 max") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("1e19") << QByteArray("1e19") << false << qint64(0);
    QTest::newRow("quoted") << QByteArray("\"3\"") << false << qint64(0);
}

void TestDecoding::integers()
{
    QFETCH(QByteArray, literal);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    // daysOverdue is optional, which makes the false rows stricter: an unusable value there
    // rejects the document and is not treated as absent.
    const QByteArray body = fx::withRaw(fx::fullBriefing(), "chores.top[0].daysOverdue", literal);
    const BriefingResult result = decodeBriefing(body);
    QCOMPARE(std::holds_alternative<Briefing>(result), valid);
    // The fallback of -1 is expected by none of the valid rows, so a value that was wrongly
    // decoded as absent shows up as a mismatch.
    if (valid)
        QCOMPARE(std::get<Briefing>(result).chores.top.at(0).daysOverdue.value_or(-1), value);
    else
        QCOMPARE(std::get<DecodeError>(result).path, QStringLiteral("chores.top[0].daysOverdue"));
}

void TestDecoding::numbers_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<double>("value");
    // A field holding a double also takes a literal without a fraction.
    QTest::newRow("integer") << QByteArray("1100") << 1100.0;
    QTest::newRow("fraction") << QByteArray("0.125") << 0.125;
    QTest::newRow("exponent") << QByteArray("1.5e3") << 1500.0;
    QTest::newRow("negative") << QByteArray("-20.5") << -20.5;
    // 2^53+1 has no double of its own and rounds to the even neighbour 2^53. The same literal in
    // an integer field keeps its exact value.
    QTest::newRow("big integer") << QByteArray("9007199254740993") << 9007199254740992.0;
}

void TestDecoding::numbers()
{
    QFETCH(QByteArray, literal);
    QFETCH(double, value);
    const auto b = decoded(fx::withRaw(fx::fullBriefing(), "spending.sameDayLastMonth", literal));
    QVERIFY(b);
    QCOMPARE(b->spending->sameDayLastMonth, value);
}

void TestDecoding::unknownKeysIgnored()
{
    QJsonObject doc = fx::fullBriefing();
    // The inner "eventsToday" has a name the decoder knows and a type it would refuse. It must do
    // no harm, because keys count only at their own level.
    doc.insert("weather", QJsonObject{{"high", "21"}, {"eventsToday", 5}});
    doc = fx::with(doc, "eventsToday[0].attendees", QJsonArray{"a", "b"});
    doc = fx::with(doc, "chores.top[0].priority", "high");
    // A null is ignored as well when its key is unknown.
    doc = fx::with(doc, "habits.items[1].emoji", QJsonValue());
    doc = fx::with(doc, "focus.minutes", 95);
    doc = fx::with(doc, "spending.top[0].trend", QJsonObject{{"x", 1}});
    const auto b = decoded(fx::bytes(doc));
    QVERIFY(b);
    const auto reference = decoded(fx::bytes(fx::fullBriefing()));
    QVERIFY(*b == *reference);
}

void TestDecoding::timestamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("instant");

    const double t = kMay1 + 7.5 * 3600; // 2024-05-01T07:30:00Z
    auto ok = [](const char *name, const char *text, double instant) {
        QTest::newRow(name) << QString::fromUtf8(text) << true << instant;
    };
    // The 0.0 only fills the column, since timestamps() compares the instant just for valid rows.
    auto bad = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromUtf8(text) << false << 0.0;
    };

    ok("Z", "2024-05-01T07:30:00Z", t);
    // The offset is subtracted to reach UTC: 09:30 at +02:00 is 07:30Z. In the next row 02:00 at
    // -05:30 becomes 07:30Z too.
    ok("millis and offset", "2024-05-01T09:30:00.250+02:00", t + 0.25);
    ok("negative offset", "2024-05-01T02:00:00-05:30", t);
    ok("minus zero offset", "2024-05-01T07:30:00-00:00", t);
    ok("one fraction digit", "2024-05-01T07:30:00.5Z", t + 0.5);
    ok("microseconds kept", "2024-05-01T07:30:00.000250Z", t + 0.00025);
    ok("many fraction digits", "2024-05-01T07:30:00.1234567890123Z", t + 0.1234567890123);
    ok("lower-case t and z", "2024-05-01t07:30:00z", t);
    ok("epoch", "1970-01-01T00:00:00Z", 0.0);
    // The fraction counts forward in time even before 1970: 23:59:59 is -1, and half a second
    // later is -0.5.
    ok("before epoch", "1969-12-31T23:59:59.5Z", -0.5);
    ok("leap day", "2024-02-29T00:00:00Z", 1709164800.0);
    // 2000 is a leap year because it divides by 400. 1900, among the rejected rows, divides by 100
    // but not by 400.
    ok("leap day of 2000", "2000-02-29T12:00:00Z", 951825600.0);
    ok("end of day", "2024-12-31T23:59:59Z", 1735689599.0);
    // 23:30 plus 23:59 is 47:29, so the instant falls on the next day, 2024-05-02T23:29:00Z. This
    // is also the largest offset accepted, as 24:00 and a minute of 60 are refused below.
    ok("offset crosses a day", "2024-05-01T23:30:00-23:59",
       kMay1 + 23.5 * 3600 + 23 * 3600 + 59 * 60);

    bad("date only", "2024-05-01");
    bad("no zone", "2024-05-01T07:30:00");
    bad("no zone with fraction", "2024-05-01T07:30:00.250");
    bad("space for T", "2024-05-01 07:30:00Z");
    bad("no seconds", "2024-05-01T07:30Z");
    bad("empty fraction", "2024-05-01T07:30:00.Z");
    bad("comma fraction", "2024-05-01T07:30:00,5Z");
    bad("offset without colon", "2024-05-01T07:30:00+0200");
    bad("offset hours only", "2024-05-01T07:30:00+02");
    bad("offset hour 24", "2024-05-01T07:30:00+24:00");
    bad("offset minute 60", "2024-05-01T07:30:00+02:60");
    bad("month 0", "2024-00-01T07:30:00Z");
    bad("month 13", "2024-13-01T07:30:00Z");
    bad("day 0", "2024-05-00T07:30:00Z");
    bad("April 31", "2024-04-31T07:30:00Z");
    bad("Feb 29 of 2023", "2023-02-29T07:30:00Z");
    bad("Feb 29 of 1900", "1900-02-29T07:30:00Z");
    bad("hour 24", "2024-05-01T24:00:00Z");
    bad("minute 60", "2024-05-01T07:60:00Z");
    // Seconds stop at 59, even for a moment when a real leap second was inserted.
    bad("leap second", "2016-12-31T23:59:60Z");
    bad("one-digit month", "2024-5-01T07:30:00Z");
    bad("five-digit year", "20240-05-01T07:30:00Z");
    bad("leading space", " 2024-05-01T07:30:00Z");
    bad("trailing space", "2024-05-01T07:30:00Z ");
    bad("trailing text", "2024-05-01T07:30:00Zjunk");
    // U+0661 is a digit by Unicode's rules, so a test such as QChar::isDigit would let it through.
    // Only 0 to 9 in ASCII may count.
    bad("non-ASCII digit", "2024-05-0\u0661T07:30:00Z");
    bad("empty", "");
    bad("unix seconds", "1714548600");
}

void TestDecoding::timestamps()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, instant);
    const auto parsed = parseTimestamp(text);
    // Compared before the value, so that a bad string that parses fails here, and an empty
    // optional is not dereferenced on the next line.
    QCOMPARE(parsed.has_value(), valid);
    if (valid) QCOMPARE(*parsed, instant);
}

void TestDecoding::badDateInDocument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("bare date") << "eventsToday[0].start"
                               << "2024-05-01";
    QTest::newRow("no zone end") << "eventsToday[2].end"
                                 << "2024-05-01T10:00:00";
    QTest::newRow("space") << "nextEvent.start"
                           << "2024-05-01 07:30:00Z";
    // An empty string is still a value. Unlike null or a missing key, it is parsed and refused,
    // and the detail then ends right after "Bad date: ".
    QTest::newRow("blank") << "eventsToday[1].start"
                           << "";
}

// One bad timestamp loses the whole briefing, with the string as received in the detail.
void TestDecoding::badDateInDocument()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    const auto error = decodeError(fx::bytes(fx::with(fx::fullBriefing(), path, text)));
    QVERIFY(error);
    QCOMPARE(error->path, path);
    QCOMPARE(error->detail, QStringLiteral("Bad date: ") + text);
}

void TestDecoding::readerFirstFailureSticks()
{
    // "n" holds a string and "b" a number, so reading the one as an integer or the other as a
    // boolean fails. "s" is well-formed, which lets the later reads show that good values are
    // withheld too.
    const QJsonObject object{{"n", "1"}, {"s", "text"}, {"o", QJsonObject{{"b", 1}}}};
    DecodeError error;
    // The name given here begins the reported paths, and failures are written through the pointer,
    // so the error object has to outlive the reader and its children.
    JsonReader r(object, QStringLiteral("root"), &error);
    QVERIFY(r.ok());

    const auto o = r.requiredObject("o");
    QVERIFY(o);
    JsonReader child = r.child(*o, "o");
    // false is also a legitimate value, so the return alone does not reveal the failure; ok() or
    // the error does.
    QCOMPARE(child.requiredBool("b"), false);
    // The child's failure is the parent's too.
    QVERIFY(!r.ok());
    QCOMPARE(error.path, QStringLiteral("root.o.b"));
    QCOMPARE(error.detail, QString::fromLatin1(DecodeDetail::kExpectedBool));

    // Later reads return empty values and leave the first error in place.
    QCOMPARE(r.requiredString("s"), QString());
    // On its own this read would fail at "root.n". After the earlier failure it must return 0 and
    // leave the error as it was.
    QCOMPARE(r.requiredInteger("n"), 0);
    // Absent although "s" holds text, so after a failure an empty optional says nothing about the
    // document.
    QVERIFY(!r.optionalString("s"));
    QCOMPARE(error.path, QStringLiteral("root.o.b"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The include below supplies the
// meta-object code for the class, which moc has to generate from this source because the class is
// declared in it and not in a header.
QTEST_GUILESS_MAIN(TestDecoding)
#include "decoding_test.moc"
