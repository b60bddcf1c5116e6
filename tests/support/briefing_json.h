/*
 * Builds sample briefings as JSON objects and derives edited copies of them by path. An edit goes
 * through with(), which cuts the path into segments and lets detail::replaced() rebuild each
 * container along it, so the object passed in stays as it was. without() is the same edit with an
 * undefined value. withRaw() plants a marker string, serialises with bytes() and swaps the marker
 * out in the text.
 */
#pragma once

// Briefing documents for tests and benchmarks: a valid document, and copies of it with one
// value replaced, removed or written as raw JSON text (to send literals such as 3.0 or
// 9007199254740993 exactly as a server would).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pinnet::test {

// An empty start or end leaves its key out instead of writing an empty string.
inline QJsonObject event(const QString &title, const QString &start, const QString &end,
                         bool allDay = false)
{
    QJsonObject e{{"title", title}, {"allDay", allDay}};
    if (!start.isEmpty()) e.insert("start", start);
    if (!end.isEmpty()) e.insert("end", end);
    return e;
}

// The least a server may send.
inline QJsonObject minimalBriefing()
{
    return QJsonObject{
        {"date", "2024-05-01"},
        {"generatedAt", 1714550000},
        {"eventsToday", QJsonArray()},
        {"chores", QJsonObject{{"count", 0}, {"top", QJsonArray()}}},
        {"habits", QJsonObject{{"done", 0}, {"total", 0}, {"items", QJsonArray()}}},
        {"focus", QJsonObject()},
    };
}

// Every key present; `eventCount` events spread over the day, the first two as written.
inline QJsonObject fullBriefing(int eventCount = 3)
{
    QJsonArray events;
    // The two times use different offsets: 09:30:00.250+02:00 is 07:30:00.250 UTC, so the event
    // ends about half an hour after it starts although its end reads as the earlier clock time.
    QJsonObject standup = event("Standup", "2024-05-01T09:30:00.250+02:00", "2024-05-01T08:00:00Z");
    standup.insert("location", "Room 4");
    standup.insert("feed", "Work");
    standup.insert("meetingUrl", "https://meet.example.com/abc");
    events.append(standup);
    events.append(event("Holiday", "", "", true));
    // Two events are already in the list, so an eventCount below 2 still gives both.
    for (int i = 2; i < eventCount; ++i) {
        // Hours run from 08 to 19 and then repeat: i = 2 gives 10, i = 11 gives 19 and i = 12 is
        // back at 08, so a long list is not in time order.
        const int hour = 8 + i % 12;
        QJsonObject e =
            event(QStringLiteral("Event %1").arg(i),
                  QStringLiteral("2024-05-01T%1:15:00Z").arg(hour, 2, 10, QChar('0')),
                  QStringLiteral("2024-05-01T%1:45:00.5Z").arg(hour, 2, 10, QChar('0')));
        e.insert("location", QStringLiteral("Room %1").arg(i));
        e.insert("feed", "Work");
        if (i % 2 == 0)
            e.insert("meetingUrl", QStringLiteral("https://meet.example.com/%1").arg(i));
        events.append(e);
    }

    // Inserting over an existing key replaces its value, so only date and generatedAt survive from
    // the minimal document.
    QJsonObject b = minimalBriefing();
    b.insert("nextEvent", standup);
    b.insert("eventsToday", events);
    b.insert(
        "chores",
        QJsonObject{
            {"count", 2},
            {"top", QJsonArray{QJsonObject{{"id", "c1"},
                                           {"name", "Dishes"},
                                           {"room", "Kitchen"},
                                           {"daysOverdue", 0}},
                               QJsonObject{{"id", "c2"}, {"name", "Vacuum"}, {"room", "Hall"}}}}});
    b.insert("habits", QJsonObject{{"done", 1},
                                   {"total", 2},
                                   {"items", QJsonArray{QJsonObject{{"id", "h1"},
                                                                    {"name", "Read"},
                                                                    {"done", true},
                                                                    {"count", 1},
                                                                    {"target", 1},
                                                                    {"streak", 12}},
                                                        QJsonObject{{"id", "h2"},
                                                                    {"name", "Water"},
                                                                    {"done", false},
                                                                    {"count", 3},
                                                                    {"target", 8},
                                                                    {"streak", 0}}}}});
    b.insert("focus", QJsonObject{{"productiveShare", 0.42}});
    b.insert("spending", QJsonObject{{"mtd", 1234.5},
                                     {"sameDayLastMonth", 1100},
                                     {"deltaFraction", 0.123},
                                     {"top", QJsonArray{QJsonObject{{"bucket", "food"},
                                                                    {"label", "Food"},
                                                                    {"icon", "🍔"},
                                                                    {"color", "#33AA77"},
                                                                    {"amount", 400.25}},
                                                        QJsonObject{{"bucket", "travel"},
                                                                    {"label", "Travel"},
                                                                    {"icon", "✈"},
                                                                    {"color", "zz"},
                                                                    {"amount", 90}}}},
                                     {"asOf", "this morning"},
                                     {"generatedAt", 1714540000.5},
                                     {"stale", false}});
    return b;
}

namespace detail {

// Splits "eventsToday[1].start" into "eventsToday", "[1]", "start".
inline QStringList segments(const QString &path)
{
    QStringList out;
    // The whole match is kept, brackets included, because replaced() tells an index from a key by
    // the leading bracket. A key that itself contains a dot or bracket cannot be addressed.
    static const QRegularExpression token(QStringLiteral(R"(([^.\[\]]+)|\[(\d+)\])"));
    auto it = token.globalMatch(path);
    while (it.hasNext())
        out.append(it.next().captured(0));
    return out;
}

// Undefined removes the key (or the array element).
inline QJsonValue replaced(const QJsonValue &node, QStringList path, const QJsonValue &value)
{
    // The list is passed by value and shortened here, so each level of the recursion sees only the
    // rest of the path. It must hold at least one segment.
    const QString head = path.takeFirst();
    if (head.startsWith('[')) {
        QJsonArray array = node.toArray();
        // For "[1]" the size is 3, so mid(1, 1) yields "1". An element must already exist to be
        // assigned, since nothing here grows the array.
        const int index = head.mid(1, head.size() - 2).toInt();
        if (path.isEmpty()) {
            if (value.isUndefined())
                array.removeAt(index);
            else
                array[index] = value;
        } else {
            array[index] = replaced(array.at(index), path, value);
        }
        return array;
    }
    // A missing key arrives as undefined and becomes an empty object, so parents are created on
    // the way: setting "spending.mtd" on the minimal briefing adds a spending object with just
    // that key. Removing that path there leaves an empty spending object behind.
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value.isUndefined())
            object.remove(head);
        else
            object.insert(head, value);
    } else {
        object.insert(head, replaced(object.value(head), path, value));
    }
    return object;
}

} // namespace detail

inline QJsonObject with(const QJsonObject &root, const QString &path, const QJsonValue &value)
{
    return detail::replaced(root, detail::segments(path), value).toObject();
}

inline QJsonObject without(const QJsonObject &root, const QString &path)
{
    // Undefined has to be spelled out: a default QJsonValue is null and would be written as a JSON
    // null.
    return with(root, path, QJsonValue(QJsonValue::Undefined));
}

inline QByteArray bytes(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The document with the value at `path` written as the raw JSON text `literal`.
inline QByteArray withRaw(const QJsonObject &root, const QString &path, const QByteArray &literal)
{
    static const QString marker = QStringLiteral("@@raw-literal@@");
    QByteArray out = bytes(with(root, path, marker));
    // The quotes are part of the search text, so the string turns into a bare literal: for
    // "chores.count" and 3.0, "count":"@@raw-literal@@" becomes "count":3.0. The literal is not
    // checked, so it may be invalid JSON.
    out.replace("\"" + marker.toUtf8() + "\"", literal);
    return out;
}

} // namespace pinnet::test
