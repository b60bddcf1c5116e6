/*
 * Plays the desktop's notification service over D-Bus. start() exports this object and claims the
 * service name, after which bus calls arrive in the slots; each slot adds its name to calls before
 * it emits called, so a test woken by that signal finds the record in place. Clicks and closings
 * go out as bus signals. stop() gives up the name but keeps the records and the id counter.
 */
#include "fake_notification_server.h"

#include <QDBusConnectionInterface>
#include <atomic>

namespace pinnet::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString nextConnectionName()
{
    // connectToBus() hands back the existing connection when a name is reused, so a fresh number
    // keeps several servers in one process apart.
    static std::atomic<int> counter{0};
    return QStringLiteral("pinnet-fake-notifications-%1").arg(++counter);
}

} // namespace

QStringList FakeNotificationServer::allCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup"),
            QStringLiteral("sound")};
}

FakeNotificationServer::FakeNotificationServer(QStringList caps, QObject *parent)
    : QObject(parent), capabilities(std::move(caps)),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, nextConnectionName()))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
    QDBusConnection::disconnectFromBus(m_bus.name());
}

bool FakeNotificationServer::start()
{
    if (m_running) return true;
    if (!m_bus.isConnected()) return false;
    // The object goes up before the name, so a client that sees the name appear can call it at
    // once.
    m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
    // A name already held fails right away instead of queueing, and no later client can take it
    // over.
    const auto reply =
        m_bus.interface()->registerService(kService, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    m_running = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!m_running) m_bus.unregisterObject(kPath);
    return m_running;
}

void FakeNotificationServer::stop()
{
    if (!m_running) return;
    m_bus.interface()->unregisterService(kService);
    m_bus.unregisterObject(kPath);
    m_running = false;
}

void FakeNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    emitSignal(QStringLiteral("ActionInvoked"), {id, actionKey});
}

void FakeNotificationServer::close(uint id, uint reason)
{
    emitSignal(QStringLiteral("NotificationClosed"), {id, reason});
}

void FakeNotificationServer::emitSignal(const QString &name, const QVariantList &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
    signal.setArguments(arguments);
    m_bus.send(signal);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    calls.append(QStringLiteral("GetCapabilities"));
    Q_EMIT called(calls.constLast());
    return capabilities;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body,
                                    const QStringList &actions, const QVariantMap &hints,
                                    int expireTimeout)
{
    // A replacement uses up no new id: after 1 and 2, replacing 1 returns 1 and the next new one
    // gets 3. It is still appended as an entry of its own.
    const uint id = replacesId ? replacesId : m_nextId++;
    notifications.append(
        {id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    calls.append(QStringLiteral("Notify"));
    Q_EMIT called(calls.constLast());
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    calls.append(QStringLiteral("CloseNotification"));
    Q_EMIT called(calls.constLast());
    // Reason 3 stands for closed by a call, 2 for dismissed by the user. The signal leaves before
    // the method's reply, which waits for this slot to return.
    close(id, 3);
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version,
                                                     QString &specVersion)
{
    calls.append(QStringLiteral("GetServerInformation"));
    if (!answersServerInformation) {
        // Qt now ignores the values returned below, so the caller waits until its own timeout.
        setDelayedReply(true);
        m_unanswered.append(message()); // held, never answered
    }
    Q_EMIT called(calls.constLast());
    vendor = QStringLiteral("Pinnet tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

} // namespace pinnet::test
