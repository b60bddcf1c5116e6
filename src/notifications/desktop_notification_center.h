#pragma once

// The notification centre over the freedesktop Desktop Notifications interface
// (org.freedesktop.Notifications on the session bus). The server only shows notifications;
// pending requests live here, in the process, and each is handed to the server when its
// wall-clock time comes. One alarm is armed, for the request due next.

#include "app/clock.h"
#include "notification_center.h"

#include <QDBusConnection>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <chrono>
#include <memory>

class QDBusMessage;

namespace pinnet {

class WakeMonitor;
class WallClockAlarm;

class DesktopNotificationCenter : public NotificationCenter
{
    Q_OBJECT
public:
    struct Options
    {
        WakeMonitor *wake = nullptr;     // re-arms after every resume; not owned
        WallClockAlarm *alarm = nullptr; // null: WallClockAlarm::create(); not owned otherwise
        Clock clock;                     // empty: the system clock (the alarm's clock)
        // How long the server may take to answer before it counts as not there.
        std::chrono::milliseconds callTimeout{3000};
    };

    explicit DesktopNotificationCenter(QDBusConnection bus, QObject *parent = nullptr);
    DesktopNotificationCenter(QDBusConnection bus, Options options, QObject *parent = nullptr);
    ~DesktopNotificationCenter() override;

    // A server answering GetServerInformation. No server on the bus, or one that does not
    // answer in time, is no permission.
    QCoro::Task<bool> requestAuthorization() override;
    QCoro::Task<QStringList> pendingIdentifiers() override;
    void removePending(const QStringList &identifiers) override;
    void removeAllPending() override;
    void add(NotificationRequest request) override;

    // When a pending request will be shown (seconds since 1970), or none if not pending.
    std::optional<Instant> fireTime(const QString &identifier) const;
    // Requests handed to the server that it has not answered yet.
    int deliveriesInFlight() const { return m_inFlight; }

Q_SIGNALS:
    void delivered(const QString &identifier, uint notificationId);
    void deliveryFailed(const QString &identifier);
    void dropped(const QString &identifier); // due only after its notAfter

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action, const QDBusMessage &message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message);

private:
    struct Pending
    {
        NotificationRequest request;
        Instant fireAt = 0;
        quint64 order = 0; // of adding, for requests due at the same moment
    };
    // A notification id is only unique on the server that gave it out.
    using Shown = QPair<QString, uint>; // (the server's unique bus name, its id)

    // Shows what is due by the wall clock now and drops what is too late. Run before any
    // look at the pending requests, so none that is due is seen as still pending, whether or
    // not the alarm's wake-up has been handled yet.
    void fireDue();
    void armNext();
    void rearm(); // both
    QCoro::Task<> deliver(NotificationRequest request);

    QDBusConnection m_bus;
    Clock m_clock;
    std::unique_ptr<WallClockAlarm> m_ownedAlarm;
    QPointer<WallClockAlarm> m_alarm; // a caller's may go first
    int m_timeoutMs;
    QHash<QString, Pending> m_pending;
    quint64 m_added = 0;
    QHash<Shown, QVariantMap> m_shown; // on screen, or in the server's history
    int m_inFlight = 0;
};

} // namespace pinnet
