#include "single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace pinnet {

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus)
{
    if (!bus.isConnected() || !bus.interface()) return Claim::noBus;
    const QString path = QString::fromLatin1(objectPath);
    // Only Activate is exported: the scriptable slot, nothing else of this object.
    bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromLatin1(busName),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::first;
    bus.unregisterObject(path);
    return Claim::alreadyRunning;
}

bool SingleInstance::activateRunning(QDBusConnection bus, QString *error)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(busName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("Activate"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    if (error) *error = reply.errorMessage();
    return false;
}

void SingleInstance::Activate()
{
    Q_EMIT activateRequested();
}

} // namespace pinnet
