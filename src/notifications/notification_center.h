#pragma once

// The desktop's notification centre as the reminders need it: permission, pending one-shot
// requests keyed by identifier, and the click on a shown notification. The program uses the
// freedesktop one (desktop_notification_center.h); another platform would bring its own.

#include "model/briefing.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace pinnet {

struct NotificationRequest
{
    QString identifier;
    QString title;
    QString body;
    // Handed back with a click; the reminders keep "meetingUrl" here.
    QVariantMap userInfo;
    // Seconds from the moment the request is added until it is shown.
    double delay = 1;
    // A request still pending at this time is dropped instead of shown (a meeting's start:
    // a reminder the machine slept through is no use once the meeting has begun).
    std::optional<Instant> notAfter;
};

class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NotificationCenter() override = default;

    // Whether notifications can be shown now. Never throws.
    virtual QCoro::Task<bool> requestAuthorization() = 0;

    virtual QCoro::Task<QStringList> pendingIdentifiers() = 0;
    virtual void removePending(const QStringList &identifiers) = 0;
    virtual void removeAllPending() = 0;
    // A request whose identifier is pending replaces it, its delay counted from now.
    virtual void add(NotificationRequest request) = 0;

Q_SIGNALS:
    // The user clicked a notification of ours (its body or any of its buttons).
    void responseReceived(const QVariantMap &userInfo);
};

} // namespace pinnet
