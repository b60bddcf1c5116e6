#include "desktop_notification_center.h"

#include "app/detached.h"
#include "app/wake_monitor.h"
#include "model/links.h"
#include "wall_clock_alarm.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace pinnet {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

const QString kAppName = QStringLiteral("Pinnet");
const QString kAppIcon = QStringLiteral("pinnet");
const QString kDesktopEntry = QStringLiteral("pinnet");
// The freedesktop sound theme's name for a new message.
const QString kSound = QStringLiteral("message-new-instant");

QDBusMessage methodCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

QDBusMessage notifyCall(const NotificationRequest &request, const QStringList &capabilities)
{
    // Servers that take markup in the body would read a "<" or "&" of a location as markup.
    const QString body = capabilities.contains(QLatin1String("body-markup"))
                             ? request.body.toHtmlEscaped()
                             : request.body;
    // "default" is the click on the notification itself; servers with buttons also get one
    // to join, but only for a link the click would really open.
    QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    if (capabilities.contains(QLatin1String("actions")) &&
        webLink(request.userInfo.value(QStringLiteral("meetingUrl")).toString()))
        actions << QStringLiteral("join") << QStringLiteral("Join");
    QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    if (capabilities.contains(QLatin1String("sound")))
        hints.insert(QStringLiteral("sound-name"), kSound);

    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    call << kAppName << uint(0) << kAppIcon << request.title << body << actions << hints
         << int(-1); // the server's own expiry
    return call;
}

} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(QDBusConnection bus, QObject *parent)
    : DesktopNotificationCenter(std::move(bus), Options{}, parent)
{
}

DesktopNotificationCenter::DesktopNotificationCenter(QDBusConnection bus, Options options,
                                                     QObject *parent)
    : NotificationCenter(parent), m_bus(std::move(bus)),
      m_clock(options.clock ? std::move(options.clock) : Clock(&systemNow)), m_alarm(options.alarm),
      m_timeoutMs(static_cast<int>(options.callTimeout.count()))
{
    if (!m_alarm) {
        m_ownedAlarm = WallClockAlarm::create();
        m_alarm = m_ownedAlarm.get();
    }
    connect(m_alarm, &WallClockAlarm::fired, this, &DesktopNotificationCenter::rearm);
    connect(m_alarm, &WallClockAlarm::clockChanged, this, &DesktopNotificationCenter::rearm);
    // The timerfd alarm already fires on resume; waking up is also when a reminder slept
    // through is dropped or shown, so look again whatever the alarm says.
    if (options.wake)
        connect(options.wake, &WakeMonitor::woke, this, &DesktopNotificationCenter::rearm);

    // Naming the service makes Qt deliver only what its current owner sends; each id is
    // also checked against the server that gave it out.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    // A server that left took its notifications with it; a new one reuses their ids.
    auto *watcher =
        new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &) {
                m_shown.removeIf([&](const auto &entry) { return entry.key().first == oldOwner; });
            });
}

DesktopNotificationCenter::~DesktopNotificationCenter()
{
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    if (m_alarm) m_alarm->disarm();
}

QCoro::Task<bool> DesktopNotificationCenter::requestAuthorization()
{
    // Nothing of `this` after the await: the answer may come after the centre is gone.
    QDBusPendingCall call =
        m_bus.asyncCall(methodCall(QStringLiteral("GetServerInformation")), m_timeoutMs);
    const QDBusMessage reply = co_await call;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<QStringList> DesktopNotificationCenter::pendingIdentifiers()
{
    fireDue();
    armNext();
    QList<const Pending *> order;
    for (const Pending &p : std::as_const(m_pending))
        order.append(&p);
    std::sort(order.begin(), order.end(), [](const Pending *a, const Pending *b) {
        return std::tie(a->fireAt, a->order) < std::tie(b->fireAt, b->order);
    });
    QStringList ids;
    for (const Pending *p : order)
        ids.append(p->request.identifier);
    co_return ids;
}

void DesktopNotificationCenter::removePending(const QStringList &identifiers)
{
    fireDue();
    for (const QString &id : identifiers)
        m_pending.remove(id);
    armNext();
}

void DesktopNotificationCenter::removeAllPending()
{
    fireDue();
    m_pending.clear();
    armNext();
}

void DesktopNotificationCenter::add(NotificationRequest request)
{
    // Whole milliseconds, rounded up: the alarm then never fires before the wall clock, as
    // read in milliseconds, has reached the time.
    const double delay = std::max(0.0, request.delay);
    const Instant fireAt = std::ceil((m_clock() + delay) * 1000.0) / 1000.0;
    const QString id = request.identifier;
    fireDue();
    m_pending.insert(id, Pending{std::move(request), fireAt, ++m_added});
    armNext();
}

std::optional<Instant> DesktopNotificationCenter::fireTime(const QString &identifier) const
{
    const auto it = m_pending.constFind(identifier);
    if (it == m_pending.cend()) return std::nullopt;
    return it->fireAt;
}

void DesktopNotificationCenter::rearm()
{
    fireDue();
    armNext();
}

void DesktopNotificationCenter::fireDue()
{
    const Instant now = m_clock();
    QList<Pending> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->fireAt <= now) {
            due.append(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Pending &a, const Pending &b) {
        return std::tie(a.fireAt, a.order) < std::tie(b.fireAt, b.order);
    });
    for (Pending &p : due) {
        if (p.request.notAfter && now >= *p.request.notAfter)
            Q_EMIT dropped(p.request.identifier);
        else
            detail::startDetached(deliver(std::move(p.request)));
    }
}

void DesktopNotificationCenter::armNext()
{
    if (!m_alarm) return;
    const auto next =
        std::min_element(m_pending.cbegin(), m_pending.cend(),
                         [](const Pending &a, const Pending &b) { return a.fireAt < b.fireAt; });
    if (next == m_pending.cend())
        m_alarm->disarm();
    else
        m_alarm->arm(next->fireAt);
}

QCoro::Task<> DesktopNotificationCenter::deliver(NotificationRequest request)
{
    QPointer<DesktopNotificationCenter> self(this);
    QDBusConnection bus = m_bus;
    const int timeout = m_timeoutMs;
    ++m_inFlight;

    // Asked each time: the server may have been replaced since the last reminder.
    QDBusPendingCall capabilitiesCall =
        bus.asyncCall(methodCall(QStringLiteral("GetCapabilities")), timeout);
    const QDBusMessage capabilities = co_await capabilitiesCall;
    const QStringList caps = capabilities.type() == QDBusMessage::ReplyMessage
                                 ? capabilities.arguments().value(0).toStringList()
                                 : QStringList();

    QDBusPendingCall notifyCallPending = bus.asyncCall(notifyCall(request, caps), timeout);
    const QDBusMessage reply = co_await notifyCallPending;
    if (!self) co_return;
    --m_inFlight;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        Q_EMIT deliveryFailed(request.identifier); // lost; the next plan may add it again
        co_return;
    }
    const uint id = reply.arguments().constFirst().toUInt();
    m_shown.insert(Shown{reply.service(), id}, request.userInfo);
    Q_EMIT delivered(request.identifier, id);
}

void DesktopNotificationCenter::onActionInvoked(uint id, const QString &action,
                                                const QDBusMessage &message)
{
    Q_UNUSED(action) // the body or a button: every one of ours opens the meeting
    const auto it = m_shown.constFind(Shown{message.service(), id});
    if (it == m_shown.cend()) return; // not ours, or not from the server that showed it
    const QVariantMap userInfo = *it;
    Q_EMIT responseReceived(userInfo);
}

void DesktopNotificationCenter::onNotificationClosed(uint id, uint reason,
                                                     const QDBusMessage &message)
{
    Q_UNUSED(reason)
    m_shown.remove(Shown{message.service(), id});
}

} // namespace pinnet
