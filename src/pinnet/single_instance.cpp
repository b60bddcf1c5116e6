/*
 * Makes one process the holder of a D-Bus name and lets other processes reach it there. claim()
 * decides which role a process has. One that did not get the name can use the static calls, which
 * need no instance and meet in callRunning(). In the holder, the slot that receives the call only
 * emits a signal, so what happens next is up to whatever is connected to it.
 */
#include "single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace pinnet {

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface()) return Claim::noBus;
    const QString path = QString::fromLatin1(objectPath);
    // Only Activate and OpenSettings are exported: the scriptable slots, nothing else.
    bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromLatin1(busName),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::first;
    // The export was made before the outcome was known, so without the name it has to be withdrawn
    // again.
    bus.unregisterObject(path);
    return Claim::alreadyRunning;
}

bool SingleInstance::activateRunning(QDBusConnection bus, QString *error)
{
    return callRunning(bus, QStringLiteral("Activate"), error);
}

bool SingleInstance::openSettingsInRunning(QDBusConnection bus, QString *error)
{
    return callRunning(bus, QStringLiteral("OpenSettings"), error);
}

bool SingleInstance::callRunning(QDBusConnection bus, const QString &method, QString *error)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(busName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), method);
    // Blocks the calling thread for at most 5000 ms; a timeout comes back as an error message,
    // like a missing holder, and so ends in false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    if (error) *error = reply.errorMessage();
    return false;
}

void SingleInstance::Activate()
{
    Q_EMIT activateRequested();
}

void SingleInstance::OpenSettings()
{
    Q_EMIT openSettingsRequested();
}

} // namespace pinnet
