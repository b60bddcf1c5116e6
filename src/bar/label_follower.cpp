#include "label_follower.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QPointer>

namespace pinnet::bar {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage getAllCall()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kBusName),
                                                       QString::fromLatin1(kLabelPath), kProperties,
                                                       QStringLiteral("GetAll"));
    call << QString::fromLatin1(kLabelInterface);
    return call;
}

} // namespace

LabelFollower::LabelFollower(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
}

void LabelFollower::start()
{
    // The signal is matched by the well-known name, so it keeps coming from whichever process
    // holds the name, a restarted Pinnet included.
    m_bus.connect(QString::fromLatin1(kBusName), QString::fromLatin1(kLabelPath), kProperties,
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(kBusName), m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                onOwnerChanged(newOwner);
            });
    // Asked after the watcher exists, so an instance that starts in between is not missed.
    const QString owner = m_bus.interface()->serviceOwner(QString::fromLatin1(kBusName)).value();
    onOwnerChanged(owner);
}

void LabelFollower::onOwnerChanged(const QString &newOwner)
{
    ++m_generation;
    if (newOwner.isEmpty()) {
        set(stoppedState());
        return;
    }
    fetch();
}

void LabelFollower::fetch()
{
    const quint64 generation = m_generation;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(getAllCall(), 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                if (generation != m_generation) return; // meant for an earlier Pinnet
                const QDBusPendingReply<QVariantMap> reply = *watcher;
                if (reply.isValid()) {
                    set(withProperties(BarState{}, reply.value()));
                } else if (!m_reported) {
                    // Not there yet (it publishes the label just after taking its name) or
                    // a Pinnet without it: nothing to show until its label announces itself.
                    set(stoppedState());
                }
            });
}

void LabelFollower::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                        const QStringList &)
{
    if (interface != QLatin1String(kLabelInterface)) return;
    // Every announcement carries the whole label.
    set(withProperties(m_state.mode == QLatin1String("stopped") ? BarState{} : m_state, changed));
}

void LabelFollower::set(const BarState &state)
{
    if (m_reported && state == m_state) return;
    m_state = state;
    m_reported = true;
    Q_EMIT changed(m_state);
}

BarState LabelFollower::readNow(QDBusConnection bus, int timeoutMs)
{
    const QDBusMessage reply = bus.call(getAllCall(), QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return stoppedState();
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return withProperties(BarState{}, properties);
}

} // namespace pinnet::bar
