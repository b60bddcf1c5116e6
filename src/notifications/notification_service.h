#pragma once

// Meeting reminders: five minutes before each of today's meetings that starts within the next
// six hours, a notification with the title, "Starts in 5 min" and the place; a click opens the
// meeting's link. Planned afresh from every new briefing, so moved, renamed and cancelled
// meetings are followed.

#include "app/briefing_sink.h"
#include "app/clock.h"
#include "app/settings.h"
#include "app/url_opener.h"

#include <QCoroTask>
#include <QObject>

namespace pinnet {

class NotificationCenter;

class NotificationService : public QObject, public BriefingSink
{
    Q_OBJECT
public:
    static constexpr double kLeadTime = 300;         // seconds before the start
    static constexpr double kPlanningWindow = 21600; // starts further ahead wait for a later plan

    // What the service works through; each must outlive it.
    struct Services
    {
        const Settings &settings;
        NotificationCenter &center;
        UrlOpener open; // gets only links webLink() accepted
    };

    explicit NotificationService(Services services, QObject *parent = nullptr);
    NotificationService(Services services, Clock clock, QObject *parent = nullptr);

    // The "notifyBeforeMeetings" switch, read afresh each time.
    bool enabled() const { return m_enabled.wrappedValue(); }
    // Whether the desktop's notification server answered in this run.
    bool authorized() const { return m_authorized; }

    // Asks the notification server, when reminders are on. Never throws.
    QCoro::Task<> requestAuthorization();

    // Re-plans from a new briefing; returns at once, the work goes on as replan().
    void scheduleUpcoming(const Briefing &briefing) override;
    // scheduleUpcoming's work, for callers that wait for it. Never throws.
    QCoro::Task<> replan(Briefing briefing);

    // "Starts in 5 min", and " · " and the location where there is one.
    static QString body(const BriefEvent &event);

Q_SIGNALS:
    void authorizedChanged();

private:
    void schedule(const BriefEvent &event, Instant at, Instant start);
    void didReceive(const QVariantMap &userInfo);
    void setAuthorized(bool authorized);

    AppStorageBacked<bool> m_enabled;
    NotificationCenter &m_center;
    UrlOpener m_open;
    Clock m_clock;
    bool m_authorized = false;
};

} // namespace pinnet
