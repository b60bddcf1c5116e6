#include "notification_service.h"

#include "app/detached.h"
#include "model/links.h"
#include "notification_center.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace pinnet {

namespace {

const QString kMeetingUrl = QStringLiteral("meetingUrl");

} // namespace

NotificationService::NotificationService(Services services, QObject *parent)
    : NotificationService(std::move(services), Clock(), parent)
{
}

NotificationService::NotificationService(Services services, Clock clock, QObject *parent)
    : QObject(parent), m_enabled(services.settings, Keys::notifyBeforeMeetings),
      m_center(services.center), m_open(std::move(services.open)),
      m_clock(clock ? std::move(clock) : Clock(&systemNow))
{
    connect(&m_center, &NotificationCenter::responseReceived, this,
            &NotificationService::didReceive);
}

QCoro::Task<> NotificationService::requestAuthorization()
{
    if (!enabled()) co_return;
    QPointer<NotificationService> self(this);
    bool granted = false;
    try {
        auto ask = m_center.requestAuthorization();
        granted = co_await ask;
    } catch (...) {
        granted = false; // nobody to tell: no permission, and the next plan asks again
    }
    if (self) self->setAuthorized(granted);
}

void NotificationService::scheduleUpcoming(const Briefing &briefing)
{
    detail::startDetached(replan(briefing));
}

QCoro::Task<> NotificationService::replan(Briefing briefing)
{
    if (!enabled()) {
        m_center.removeAllPending();
        co_return;
    }
    QPointer<NotificationService> self(this);
    if (!m_authorized) {
        auto ask = requestAuthorization();
        co_await ask;
        if (!self) co_return;
    }
    if (!m_authorized) co_return; // nothing removed, nothing added: asked again next time

    // The clock at this moment, not the 30-second ticker: a reminder is never sent late.
    const Instant now = m_clock();
    QList<const BriefEvent *> selected;
    QSet<QString> wanted;
    for (const BriefEvent &event : std::as_const(briefing.eventsToday)) {
        // No test on the end: a long event is reminded of too.
        if (event.allDay || !event.start) continue;
        const Instant start = *event.start;
        if (start - kLeadTime <= now || start - now >= kPlanningWindow) continue;
        selected.append(&event);
        wanted.insert(event.id());
    }

    QStringList pending;
    try {
        auto list = m_center.pendingIdentifiers();
        pending = co_await list;
    } catch (...) {
        co_return;
    }
    if (!self) co_return;
    QStringList stale;
    for (const QString &id : std::as_const(pending))
        if (!wanted.contains(id)) stale.append(id);
    // Cancelled, moved (the identifier holds the start), renamed, or out of the window.
    if (!stale.isEmpty()) m_center.removePending(stale);

    // Every one again, also those already pending: adding replaces, with the delay counted
    // from now. Of two events with one identifier the later one's content stays.
    for (const BriefEvent *event : std::as_const(selected))
        schedule(*event, *event->start - kLeadTime, *event->start);
}

void NotificationService::schedule(const BriefEvent &event, Instant at, Instant start)
{
    NotificationRequest request;
    request.identifier = event.id();
    request.title = event.title;
    request.body = body(event);
    // Kept as sent, even empty: whether it is a link to open is decided on the click.
    if (event.meetingUrl) request.userInfo.insert(kMeetingUrl, *event.meetingUrl);
    request.delay = std::max(at - m_clock(), 1.0);
    request.notAfter = start;
    m_center.add(std::move(request));
}

QString NotificationService::body(const BriefEvent &event)
{
    QString text = QStringLiteral("Starts in 5 min");
    if (event.location && !event.location->isEmpty())
        text += QStringLiteral(" \u00B7 ") + *event.location;
    return text;
}

void NotificationService::didReceive(const QVariantMap &userInfo)
{
    const QVariant link = userInfo.value(kMeetingUrl);
    if (link.typeId() != QMetaType::QString) return;
    // Only the web's own schemes reach the desktop's opener: no file:, no javascript:.
    if (const std::optional<QUrl> url = webLink(link.toString()); url && m_open) m_open(*url);
}

void NotificationService::setAuthorized(bool authorized)
{
    if (m_authorized == authorized) return;
    m_authorized = authorized;
    Q_EMIT authorizedChanged();
}

} // namespace pinnet
