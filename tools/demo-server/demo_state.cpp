/*
 * Builds the demo briefing as JSON and applies write actions to the habits, chores, inbox and
 * spending held in memory. Both entry points, briefing() and apply(), get the current time from
 * the caller and first publish a spending refresh that has come due, so no timer is needed.
 * apply() checks the action, picks a handler by its type and answers with 200 or 422; a changed
 * habit or chore shows in the next briefing. Events are not stored but worked out at each request
 * from the start time and the current time.
 */
#include "demo_state.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace pinnet::demo {

namespace {

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
// The briefing lists this many chores from the front of the list, while its count covers all of
// them.
constexpr qint64 kChoresListed = 3;
constexpr qint64 kRefreshCooldownMs = 60 * 1000;

// A meeting that repeats every `period` from `anchor`: the first occurrence whose start is
// after `notBefore`. Anchoring to the server's start keeps each occurrence's start fixed,
// so a client sees the same event (and counts down to it) across polls.
QDateTime firstStartAfter(const QDateTime &anchor, qint64 period, const QDateTime &notBefore)
{
    // With an anchor at 10:00, a period of 30 minutes and notBefore at 10:40, 40 / 30 gives 1,
    // plus 1 makes 2, so the result is 11:00. At exactly 10:30 it is also 11:00, as the start must
    // lie after notBefore. The period must not be zero.
    const qint64 since = anchor.msecsTo(notBefore);
    // Needed because integer division rounds towards zero: 10 minutes before the anchor, -10 / 30
    // is 0, and the line below would skip the anchor and return the second occurrence.
    if (since < 0) return anchor;
    return anchor.addMSecs((since / period + 1) * period);
}

// Both accepted timestamp forms appear: UTC with milliseconds, and local with an offset.
QString utcWithMs(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Qt writes no offset for a plain local time, so the value is first turned into one with a fixed
// offset. The offset is the one in force at that moment, which keeps times right on both sides of
// a clock change.
QString localWithOffset(const QDateTime &t)
{
    const QDateTime local = t.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// Takes the times as finished text, so that each caller picks the timestamp form. Feed, location
// and meeting link are optional and are added by the caller.
QJsonObject event(const QString &title, const QString &start, const QString &end, bool allDay)
{
    QJsonObject o;
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("start"), start);
    o.insert(QStringLiteral("end"), end);
    o.insert(QStringLiteral("allDay"), allDay);
    return o;
}

QJsonObject error(const QString &message)
{
    return QJsonObject{{QStringLiteral("error"), message}};
}

// Keeps the milliseconds as a fraction: 1500 ms becomes 1.5.
double seconds(const QDateTime &t)
{
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// The argument is moved into m_startedAt, so the body must read the member and not the parameter.
DemoState::DemoState(QDateTime startedAt, std::chrono::milliseconds spendingDelay)
    : m_startedAt(std::move(startedAt)), m_spendingDelay(spendingDelay)
{
    // The numbers are count, target and streak. Water stands at 3 of 8 and needs five more
    // toggles; stretching and walking are done after one.
    m_habits = {
        {QStringLiteral("h-water"), QStringLiteral("Drink water"), false, 3, 8, 12},
        {QStringLiteral("h-read"), QStringLiteral("Read 20 pages"), true, 1, 1, 5},
        {QStringLiteral("h-stretch"), QStringLiteral("Stretch"), false, 0, 1, 0},
        {QStringLiteral("h-walk"), QStringLiteral("Walk 30 minutes"), false, 0, 1, 2},
    };
    // The order decides what is listed: the sheets come fourth and appear only once another chore
    // is done. The kettle has no overdue value at all, which is different from the 0 of the
    // plants.
    m_chores = {
        {QStringLiteral("c-bins"), QStringLiteral("Take out the bins"), QStringLiteral("Kitchen"),
         2},
        {QStringLiteral("c-plants"), QStringLiteral("Water the plants"),
         QStringLiteral("Living room"), 0},
        {QStringLiteral("c-kettle"), QStringLiteral("Descale the kettle"),
         QStringLiteral("Kitchen"), std::nullopt},
        {QStringLiteral("c-sheets"), QStringLiteral("Change the sheets"), QStringLiteral("Bedroom"),
         1},
    };
    // publishDueSpending() adds to the first two entries by index, so groceries and dining must
    // stay in front. The amounts add up to 930.42.
    m_buckets = {
        {QStringLiteral("groceries"), QStringLiteral("Groceries"), QStringLiteral("🛒"),
         QStringLiteral("#33AA77"), 412.35},
        {QStringLiteral("dining"), QStringLiteral("Eating out"), QStringLiteral("🍜"),
         QStringLiteral("#E4572E"), 268.10},
        {QStringLiteral("transport"), QStringLiteral("Transport"), QStringLiteral("🚆"),
         QStringLiteral("#3F88C5"), 143.00},
        {QStringLiteral("subscriptions"), QStringLiteral("Subscriptions"), QStringLiteral("📺"),
         QStringLiteral("#A23B72"), 61.97},
        // A colour the panel cannot read (five digits): the bucket shows without its marker.
        {QStringLiteral("gifts"), QStringLiteral("Gifts"), QStringLiteral("🎁"),
         QStringLiteral("#C0FFE"), 45.00},
    };
    m_sameDayLastMonth = 801.40;
    // Last night's rollup: stale until a refresh runs today.
    const QDateTime lastRollup(m_startedAt.toLocalTime().date().addDays(-1), QTime(23, 0));
    m_asOf = QStringLiteral("yesterday, 23:00");
    m_spendingStamp = seconds(lastRollup);
    m_stale = true;
}

// Runs at the start of every request and does nothing until the due time is reached. The figures
// are dated by that due time and not by the request: a refresh due at 10:00:04 and first noticed
// at 10:00:30 is stamped 10:00:04.
void DemoState::publishDueSpending(const QDateTime &now)
{
    if (!m_refreshDueAt || now < *m_refreshDueAt) return;
    // The re-pull found a few new transactions.
    m_buckets[0].amount += 23.45;
    m_buckets[1].amount += 14.80;
    m_asOf =
        QStringLiteral("today, ") + m_refreshDueAt->toLocalTime().toString(QStringLiteral("HH:mm"));
    m_spendingStamp = seconds(*m_refreshDueAt);
    m_stale = false;
    // Comes last, because the lines above still read the due time. Without it each further request
    // would add the same amounts again.
    m_refreshDueAt.reset();
}

QJsonArray DemoState::events(const QDateTime &now) const
{
    const QDate today = now.toLocalTime().date();
    // startOfDay() gives the first valid moment of the day, which is not 00:00 where the clocks
    // change at midnight.
    const QDateTime midnight = today.startOfDay();

    // The end is the start of the next day, so an all-day event ends where tomorrow begins.
    QJsonObject allDay = event(QStringLiteral("Mum's birthday"), localWithOffset(midnight),
                               localWithOffset(today.addDays(1).startOfDay()), true);
    allDay.insert(QStringLiteral("feed"), QStringLiteral("Family"));

    QJsonObject working =
        event(QStringLiteral("Working hours"), localWithOffset(QDateTime(today, QTime(9, 0))),
              localWithOffset(QDateTime(today, QTime(17, 30))), false);
    working.insert(QStringLiteral("feed"), QStringLiteral("Work"));

    // Tied to the server's start, unlike the working hours, which follow the calendar day. With a
    // start at 10:00 it ran from 07:00 to 07:15 and is over from the first request on.
    const QDateTime standupStart = m_startedAt.addMSecs(-3 * kHour);
    QJsonObject ended = event(QStringLiteral("Morning standup"), localWithOffset(standupStart),
                              localWithOffset(standupStart.addMSecs(15 * kMinute)), false);
    ended.insert(QStringLiteral("meetingUrl"), QStringLiteral("https://meet.example.com/standup"));
    ended.insert(QStringLiteral("feed"), QStringLiteral("Work"));

    // One hour-long slot after another, so there is always one in progress.
    const QDateTime pairingStart =
        firstStartAfter(m_startedAt.addMSecs(-20 * kMinute), kHour, now).addMSecs(-kHour);
    // With a start at 10:00 the slots begin at 9:40. At 10:10 the next one is 10:40, and an hour
    // back gives 9:40, the slot in progress. At 10:40 sharp it moves on to the one just starting.
    QJsonObject inProgress =
        event(QStringLiteral("Pairing with Sam"), localWithOffset(pairingStart),
              localWithOffset(pairingStart.addMSecs(kHour)), false);
    inProgress.insert(QStringLiteral("location"), QStringLiteral("Sam's desk"));
    inProgress.insert(QStringLiteral("feed"), QStringLiteral("Work"));

    // First one 12 minutes after start, then every 30 minutes: one is always under 30 away.
    // The 50 seconds over are for Pinnet to start and fetch: its first countdown reads 12m.
    const QDateTime reviewStart =
        firstStartAfter(m_startedAt.addMSecs(12 * kMinute + 50 * 1000), 30 * kMinute, now);
    // With a start at 10:00:00 the first one is at 10:12:50; at that very moment the next, at
    // 10:42:50, takes its place. briefing() finds this event by its title, so the two texts must
    // stay the same.
    QJsonObject soon = event(QStringLiteral("Design review"), utcWithMs(reviewStart),
                             utcWithMs(reviewStart.addMSecs(25 * kMinute)), false);
    soon.insert(QStringLiteral("location"), QStringLiteral("Room 4B, 2nd floor"));
    soon.insert(QStringLiteral("meetingUrl"),
                QStringLiteral("https://meet.example.com/design-review"));
    soon.insert(QStringLiteral("feed"), QStringLiteral("Work"));

    // Two to three hours away.
    const QDateTime planningStart =
        firstStartAfter(m_startedAt.addMSecs(150 * kMinute), kHour, now.addMSecs(2 * kHour));
    // With a start at 10:00 the first one is at 12:30. At 10:30 the search begins at 12:30 itself,
    // which does not count as after, so the event moves to 13:30, three hours away.
    QJsonObject later = event(QStringLiteral("Quarterly planning"), localWithOffset(planningStart),
                              localWithOffset(planningStart.addMSecs(kHour)), false);
    later.insert(QStringLiteral("location"), QStringLiteral("Board room"));
    later.insert(QStringLiteral("feed"), QStringLiteral("Work"));

    // Keeps the real time beside the JSON, because the texts mix UTC and local forms and would not
    // sort by time.
    struct Timed
    {
        QDateTime start;
        QJsonObject json;
    };
    QList<Timed> timed = {{standupStart, ended},
                          {QDateTime(today, QTime(9, 0)), working},
                          {pairingStart, inProgress},
                          {reviewStart, soon},
                          {planningStart, later}};
    // Equal starts keep the order given above: a server started at noon has both the standup and
    // the working hours at 9:00, and the standup stays first.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Timed &a, const Timed &b) { return a.start < b.start; });

    // The all-day event is left out of the sort and always leads the list.
    QJsonArray list{allDay};
    for (const Timed &t : timed)
        list.append(t.json);
    return list;
}

QJsonObject DemoState::spending() const
{
    double mtd = 0;
    QJsonArray top;
    for (const Bucket &b : m_buckets) {
        mtd += b.amount;
        top.append(QJsonObject{{QStringLiteral("bucket"), b.bucket},
                               {QStringLiteral("label"), b.label},
                               {QStringLiteral("icon"), b.icon},
                               {QStringLiteral("color"), b.color},
                               {QStringLiteral("amount"), std::round(b.amount * 100) / 100}});
    }
    // The total is summed from the exact amounts and rounded to cents once, which removes the
    // noise of adding doubles.
    mtd = std::round(mtd * 100) / 100;
    // The fraction is kept to three places: 930.42 / 801.40 - 1 gives 0.161, and 0.209 once a
    // refresh has raised the total to 968.67. Last month's figure is the divisor and must not be
    // zero.
    return QJsonObject{
        {QStringLiteral("mtd"), mtd},
        {QStringLiteral("sameDayLastMonth"), m_sameDayLastMonth},
        {QStringLiteral("deltaFraction"), std::round((mtd / m_sameDayLastMonth - 1) * 1000) / 1000},
        {QStringLiteral("top"), top},
        {QStringLiteral("asOf"), m_asOf},
        {QStringLiteral("generatedAt"), m_spendingStamp},
        {QStringLiteral("stale"), m_stale},
    };
}

// Not const, since a due refresh is published here. The same "now" serves every part, so the date,
// the events and the stamp agree.
QJsonObject DemoState::briefing(const QDateTime &now)
{
    publishDueSpending(now);

    QJsonArray habits;
    qint64 habitsDone = 0;
    for (const Habit &h : m_habits) {
        habitsDone += h.done ? 1 : 0;
        habits.append(QJsonObject{{QStringLiteral("id"), h.id},
                                  {QStringLiteral("name"), h.name},
                                  {QStringLiteral("done"), h.done},
                                  {QStringLiteral("count"), h.count},
                                  {QStringLiteral("target"), h.target},
                                  {QStringLiteral("streak"), h.streak}});
    }

    QJsonArray chores;
    // mid() returns what there is when fewer chores are left, down to an empty list.
    for (const Chore &c : m_chores.mid(0, kChoresListed)) {
        QJsonObject o{{QStringLiteral("id"), c.id},
                      {QStringLiteral("name"), c.name},
                      {QStringLiteral("room"), c.room}};
        // Tests whether there is a value, not what it is: 0 is sent, and only a missing value
        // leaves the key out.
        if (c.daysOverdue) o.insert(QStringLiteral("daysOverdue"), *c.daysOverdue);
        chores.append(o);
    }

    const QJsonArray today = events(now);
    // The server's own pick of the next event: the meeting coming up.
    QJsonObject next;
    for (const QJsonValue &e : today) {
        if (e.toObject().value(QStringLiteral("title")) == QStringLiteral("Design review"))
            next = e.toObject();
    }

    return QJsonObject{
        {QStringLiteral("date"), now.toLocalTime().date().toString(Qt::ISODate)},
        {QStringLiteral("generatedAt"), seconds(now)},
        {QStringLiteral("nextEvent"), next},
        {QStringLiteral("eventsToday"), today},
        {QStringLiteral("chores"),
         QJsonObject{{QStringLiteral("count"), static_cast<qint64>(m_chores.size())},
                     {QStringLiteral("top"), chores}}},
        {QStringLiteral("habits"),
         QJsonObject{{QStringLiteral("done"), habitsDone},
                     {QStringLiteral("total"), static_cast<qint64>(m_habits.size())},
                     {QStringLiteral("items"), habits}}},
        {QStringLiteral("focus"), QJsonObject{{QStringLiteral("productiveShare"), 0.62}}},
        {QStringLiteral("spending"), spending()},
    };
}

ActionOutcome DemoState::apply(const QByteArray &body, const QDateTime &now)
{
    // Must come before the action. If a second refresh arrives after the first has come due, but
    // with no request in between, refreshSpending() would overwrite the due time and the first
    // one's amounts would be lost.
    publishDueSpending(now);

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Valid JSON is not enough: an array at the top is refused too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return {422, error(QStringLiteral("The action must be a JSON object")), std::nullopt};
    const QJsonObject action = document.object();
    const QJsonValue type = action.value(QStringLiteral("type"));
    if (!type.isString())
        return {422, error(QStringLiteral("The action has no \"type\"")), std::nullopt};

    const QString kind = type.toString();
    const QJsonValue id = action.value(QStringLiteral("id"));
    // Only these two kinds need an id, so it is checked here and not for every action.
    if (kind == QStringLiteral("habit.toggle") || kind == QStringLiteral("chore.done")) {
        if (!id.isString() || id.toString().isEmpty())
            return {422, error(QStringLiteral("The action has no \"id\"")), std::nullopt};
        return kind == QStringLiteral("habit.toggle") ? toggleHabit(id.toString())
                                                      : markChoreDone(id.toString());
    }
    if (kind == QStringLiteral("capture")) {
        // Text made only of spaces is refused; otherwise the trimmed form is stored, so "  milk "
        // becomes "milk".
        const QJsonValue text = action.value(QStringLiteral("text"));
        if (!text.isString() || text.toString().trimmed().isEmpty())
            return {422, error(QStringLiteral("Nothing to capture")), std::nullopt};
        return capture(text.toString().trimmed());
    }
    if (kind == QStringLiteral("spending.refresh")) return refreshSpending(now);
    return {422, error(QStringLiteral("Unknown action type")), std::nullopt};
}

// One call logs one unit and not always the whole habit. Water goes from 3 to 8 in five calls and
// its streak from 12 to 13; a sixth call sets the count to 0 and the streak back to 12.
ActionOutcome DemoState::toggleHabit(const QString &id)
{
    for (Habit &h : m_habits) {
        if (h.id != id) continue;
        if (h.done) {
            // Tapping a done habit undoes today's logging.
            h.done = false;
            h.count = 0;
            h.streak = std::max<qint64>(0, h.streak - 1);
        } else {
            ++h.count;
            // A target below 1 counts as 1, so one call completes such a habit.
            if (h.count >= std::max<qint64>(1, h.target)) {
                h.done = true;
                ++h.streak;
            }
        }
        return {200, QJsonObject{{QStringLiteral("ok"), true}}, std::nullopt};
    }
    return {422, error(QStringLiteral("No such habit")), std::nullopt};
}

// A finished chore is removed, so the count drops and the next one moves up into the list. Sending
// the same id again gets 422.
ActionOutcome DemoState::markChoreDone(const QString &id)
{
    const auto it =
        std::find_if(m_chores.begin(), m_chores.end(), [&](const Chore &c) { return c.id == id; });
    if (it == m_chores.end()) return {422, error(QStringLiteral("No such chore")), std::nullopt};
    m_chores.erase(it);
    return {200, QJsonObject{{QStringLiteral("ok"), true}}, std::nullopt};
}

ActionOutcome DemoState::capture(const QString &text)
{
    m_inbox.append(text);
    return {200, QJsonObject{{QStringLiteral("ok"), true}}, text};
}

// The minute runs from the last accepted request: 59,999 ms later is refused, 60,000 is accepted.
// A refusal is still a 200, with "queued" false, and leaves the stored time alone, so repeated
// tries do not lengthen the wait.
ActionOutcome DemoState::refreshSpending(const QDateTime &now)
{
    if (m_lastRefreshQueued && m_lastRefreshQueued->msecsTo(now) < kRefreshCooldownMs) {
        return {200,
                QJsonObject{{QStringLiteral("ok"), true},
                            {QStringLiteral("queued"), false},
                            {QStringLiteral("reason"),
                             QStringLiteral("A refresh already ran less than a minute ago")}},
                std::nullopt};
    }
    m_lastRefreshQueued = now;
    // Nothing changes yet; the first request at or after this time publishes the figures. With a
    // delay of 0 that is the very next one.
    m_refreshDueAt = now.addMSecs(m_spendingDelay.count());
    return {200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("queued"), true}},
            std::nullopt};
}

} // namespace pinnet::demo
