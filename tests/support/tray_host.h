#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace pinnet::test {

// What a tray host does with an item: find it, read its menu, click an entry.

// A tray item as the watcher lists it: the bus name, and the object path when one is given.
struct RegisteredItem
{
    QString service;
    QString path;
    bool found() const { return !service.isEmpty(); }
};

// The item the process `pid` registered with the session bus's StatusNotifierWatcher, if any.
inline RegisteredItem registeredItemOf(qint64 pid)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierWatcher")
        << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    const QStringList items =
        reply.isValid() ? reply.value().variant().toStringList() : QStringList{};
    auto *bus = QDBusConnection::sessionBus().interface();
    for (const QString &entry : items) {
        const qsizetype slash = entry.indexOf('/');
        const QString service = slash < 0 ? entry : entry.left(slash);
        if (bus->servicePid(service).value() != uint(pid)) continue;
        return {service, slash < 0 ? QStringLiteral("/StatusNotifierItem") : entry.mid(slash)};
    }
    return {};
}

// A top-level entry of an item's menu, its label without the mnemonic marks.
struct MenuEntry
{
    int id = -1;
    QString label;
};

// The item's com.canonical.dbusmenu object path, from its Menu property.
inline QString menuPathOf(const RegisteredItem &item)
{
    QDBusMessage get = QDBusMessage::createMethodCall(item.service, item.path,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusReply<QDBusVariant> menu = QDBusConnection::sessionBus().call(get);
    return menu.isValid() ? menu.value().variant().value<QDBusObjectPath>().path() : QString();
}

// The menu's top-level entries, separators left out, as a host reads them (GetLayout).
inline QList<MenuEntry> menuEntries(const RegisteredItem &item)
{
    QDBusMessage layout = QDBusMessage::createMethodCall(item.service, menuPathOf(item),
                                                         "com.canonical.dbusmenu", "GetLayout");
    layout << 0 << -1 << QStringList{};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};

    // (u(ia{sv}av)): revision, then the root (id, properties, children as variants).
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    root.beginStructure();
    int rootId;
    QVariantMap rootProps;
    root >> rootId >> rootProps;
    root.beginArray();
    QList<MenuEntry> entries;
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        entry.beginStructure();
        int id;
        QVariantMap props;
        entry >> id >> props;
        entry.endStructure();
        if (props.value("type").toString() == QLatin1String("separator")) continue;
        entries.append({id, props.value("label").toString().remove('_')});
    }
    root.endArray();
    root.endStructure();
    return entries;
}

// Sends the menu entry `id` a click, as a host does; whether the item answered.
inline bool clickMenuEntry(const RegisteredItem &item, int id)
{
    QDBusMessage event = QDBusMessage::createMethodCall(item.service, menuPathOf(item),
                                                        "com.canonical.dbusmenu", "Event");
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    return QDBusConnection::sessionBus().call(event).type() == QDBusMessage::ReplyMessage;
}

} // namespace pinnet::test
