#pragma once

// A notification server of our own on the sandbox's session bus, on a connection of its own
// (so its messages come from another sender, as a real server's do): it records every call,
// answers like a freedesktop server with the capabilities it is given, and can click and
// close what it shows. Not started, or stopped, it is a desktop with no notification server.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace pinnet::test {

class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label …
        QVariantMap hints;
        int expireTimeout = 0;
    };

    static QStringList allCapabilities();

    explicit FakeNotificationServer(QStringList capabilities = allCapabilities(),
                                    QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Takes the name org.freedesktop.Notifications; false when another owner holds it.
    bool start();
    // Leaves the bus; what it showed is gone with it.
    void stop();
    bool isRunning() const { return m_running; }
    // The sender of everything this server says.
    QString uniqueName() const { return m_bus.baseService(); }

    QStringList capabilities;
    // False: GetServerInformation is never answered, as by a server that hangs.
    bool answersServerInformation = true;

    QStringList calls; // method names, in the order received
    QList<Notification> notifications;
    int count(const QString &method) const { return static_cast<int>(calls.count(method)); }

    // As the server does when the user clicks (the body: "default") or closes it.
    void invokeAction(uint id, const QString &actionKey);
    void close(uint id, uint reason = 2);

    // The D-Bus methods of org.freedesktop.Notifications.
public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

Q_SIGNALS:
    void called(const QString &method);

private:
    void emitSignal(const QString &name, const QVariantList &arguments);

    QDBusConnection m_bus;
    bool m_running = false;
    uint m_nextId = 1;
    QList<QDBusMessage> m_unanswered;
};

} // namespace pinnet::test
