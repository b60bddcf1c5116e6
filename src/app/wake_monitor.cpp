#include "wake_monitor.h"

#include <QDBusConnection>

namespace pinnet {

LogindWakeMonitor::LogindWakeMonitor(QObject *parent) : WakeMonitor(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return; // containers, CI: no wake signal, polling alone keeps us current
    // Naming the service makes Qt match on its owner, so only logind itself is heard.
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(onPrepareForSleep(bool)));
}

void LogindWakeMonitor::onPrepareForSleep(bool start)
{
    // true: going to sleep; false: resumed.
    if (!start) Q_EMIT woke();
}

} // namespace pinnet
