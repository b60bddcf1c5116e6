/*
 * Turns the body of a briefing reply into a Briefing, or into a DecodeError when it does not fit.
 * decodeBriefing parses the root object and walks it top down: each record has a small read
 * function, and the list, required and optional helpers open the nested object and hand that
 * function a reader for it. The readers run straight through without checking for failure after
 * each field, so a half-filled record can exist until decodeBriefing tests ok() at the end and
 * drops it.
 */
#include "decoding.h"

namespace pinnet {

namespace {

BriefEvent readEvent(JsonReader &r)
{
    BriefEvent e;
    // Title and start together make up BriefEvent::id(), which reminders are keyed by, so reading
    // either differently changes the keys.
    e.title = r.requiredString("title");
    e.start = r.optionalTimestamp("start");
    e.end = r.optionalTimestamp("end");
    e.allDay = r.requiredBool("allDay");
    e.location = r.optionalString("location");
    e.feed = r.optionalString("feed");
    e.meetingUrl = r.optionalString("meetingUrl");
    return e;
}

Chore readChore(JsonReader &r)
{
    Chore c;
    c.id = r.requiredString("id");
    c.name = r.requiredString("name");
    c.room = r.requiredString("room");
    // Stays optional because absent means never done, which a default of 0 would hide.
    c.daysOverdue = r.optionalInteger("daysOverdue");
    return c;
}

Habit readHabit(JsonReader &r)
{
    Habit h;
    h.id = r.requiredString("id");
    h.name = r.requiredString("name");
    h.done = r.requiredBool("done");
    h.count = r.requiredInteger("count");
    h.target = r.requiredInteger("target");
    h.streak = r.requiredInteger("streak");
    return h;
}

Bucket readBucket(JsonReader &r)
{
    Bucket b;
    b.bucket = r.requiredString("bucket");
    b.label = r.requiredString("label");
    b.icon = r.requiredString("icon");
    b.color = r.requiredString("color");
    b.amount = r.requiredNumber("amount");
    return b;
}

// The array under `key`, each element an object read with `readOne`, in document order.
template <typename T, typename ReadOne>
QList<T> readList(JsonReader &r, const char *key, ReadOne readOne)
{
    QList<T> out;
    const auto array = r.requiredArray(key);
    if (!array) return out;
    out.reserve(array->size());
    for (qsizetype i = 0; i < array->size() && r.ok(); ++i) {
        const auto object = r.elementObject(*array, key, i);
        // An element that yields no object ends the list; it is not skipped.
        if (!object) break;
        JsonReader element = r.element(*object, key, i);
        out.append(readOne(element));
    }
    return out;
}

Chores readChores(JsonReader &r)
{
    Chores c;
    // Taken as sent and not compared with the list: a count of 7 with three entries in top decodes
    // as just that.
    c.count = r.requiredInteger("count");
    c.top = readList<Chore>(r, "top", readChore);
    return c;
}

Habits readHabits(JsonReader &r)
{
    Habits h;
    h.done = r.requiredInteger("done");
    h.total = r.requiredInteger("total");
    h.items = readList<Habit>(r, "items", readHabit);
    return h;
}

Focus readFocus(JsonReader &r)
{
    Focus f;
    f.productiveShare = r.optionalNumber("productiveShare");
    return f;
}

Spending readSpending(JsonReader &r)
{
    Spending s;
    s.mtd = r.requiredNumber("mtd");
    s.sameDayLastMonth = r.requiredNumber("sameDayLastMonth");
    // A signed fraction, not a percentage: paceLabel() turns 0.12 into "12% ahead of last month"
    // and -0.3 into "30% under last month".
    s.deltaFraction = r.optionalNumber("deltaFraction");
    s.top = readList<Bucket>(r, "top", readBucket);
    s.asOf = r.requiredString("asOf");
    s.generatedAt = r.requiredNumber("generatedAt");
    s.stale = r.requiredBool("stale");
    return s;
}

// Reads the required object under `key` into a record.
template <typename T, typename ReadOne>
T readRequired(JsonReader &r, const char *key, ReadOne readOne)
{
    const auto object = r.requiredObject(key);
    // An empty record only lets the caller carry on; the ok() test in decodeBriefing decides the
    // outcome.
    if (!object) return T{};
    JsonReader child = r.child(*object, key);
    return readOne(child);
}

template <typename T, typename ReadOne>
std::optional<T> readOptional(JsonReader &r, const char *key, ReadOne readOne)
{
    const auto object = r.optionalObject(key);
    if (!object) return std::nullopt;
    JsonReader child = r.child(*object, key);
    return readOne(child);
}

} // namespace

BriefingResult decodeBriefing(const QByteArray &body)
{
    DecodeError error;
    const auto root = parseJsonObject(body, &error);
    if (!root) return error;

    JsonReader r(*root, QString(), &error);
    Briefing b;
    b.date = r.requiredString("date");
    b.generatedAt = r.requiredNumber("generatedAt");
    b.nextEvent = readOptional<BriefEvent>(r, "nextEvent", readEvent);
    b.eventsToday = readList<BriefEvent>(r, "eventsToday", readEvent);
    b.chores = readRequired<Chores>(r, "chores", readChores);
    b.habits = readRequired<Habits>(r, "habits", readHabits);
    b.focus = readRequired<Focus>(r, "focus", readFocus);
    b.spending = readOptional<Spending>(r, "spending", readSpending);
    // Has to follow the last read and precede returning b, which may hold defaults and shortened
    // lists after a failure.
    if (!r.ok()) return error;
    return b;
}

} // namespace pinnet
