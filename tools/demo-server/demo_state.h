#pragma once

// The demo server's day: a briefing rebuilt at every request around the current time, and
// the write actions applied to it. Not thread-safe; the server serialises calls.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace pinnet::demo {

struct ActionOutcome
{
    int status = 200;
    QJsonObject body;
    std::optional<QString> captured; // text appended to the inbox, for the log
};

class DemoState
{
public:
    DemoState(QDateTime startedAt, std::chrono::milliseconds spendingDelay);

    QJsonObject briefing(const QDateTime &now);
    ActionOutcome apply(const QByteArray &body, const QDateTime &now);

    const QStringList &inbox() const { return m_inbox; }

private:
    struct Habit
    {
        QString id;
        QString name;
        bool done;
        qint64 count;
        qint64 target;
        qint64 streak;
    };
    struct Chore
    {
        QString id;
        QString name;
        QString room;
        std::optional<qint64> daysOverdue;
    };
    struct Bucket
    {
        QString bucket;
        QString label;
        QString icon;
        QString color;
        double amount;
    };

    void publishDueSpending(const QDateTime &now);
    QJsonArray events(const QDateTime &now) const;
    QJsonObject spending() const;
    ActionOutcome toggleHabit(const QString &id);
    ActionOutcome markChoreDone(const QString &id);
    ActionOutcome capture(const QString &text);
    ActionOutcome refreshSpending(const QDateTime &now);

    QDateTime m_startedAt;
    std::chrono::milliseconds m_spendingDelay;

    QList<Habit> m_habits;
    QList<Chore> m_chores;
    QStringList m_inbox;

    QList<Bucket> m_buckets;
    double m_sameDayLastMonth = 0;
    QString m_asOf;
    double m_spendingStamp = 0;
    bool m_stale = true;
    std::optional<QDateTime> m_lastRefreshQueued;
    std::optional<QDateTime> m_refreshDueAt;
};

} // namespace pinnet::demo
