#pragma once

// The structured D-Bus types of the tray protocols: StatusNotifierItem's icon pixmaps and
// tool tip, and com.canonical.dbusmenu's layout, property and event records.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace pinnet {

// (iiay): width, height, ARGB32 pixels in network byte order (A, R, G, B per pixel).
struct DBusImage
{
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static DBusImage fromImage(const QImage &image);
    QImage toImage() const;
    bool operator==(const DBusImage &) const = default;
};
using DBusImageList = QList<DBusImage>; // a(iiay)

// (sa(iiay)ss): icon name, pixmaps, title, description.
struct DBusToolTip
{
    QString iconName;
    DBusImageList images;
    QString title;
    QString description;
    bool operator==(const DBusToolTip &) const = default;
};

// (ia{sv}av): one menu item and its children, each child wrapped in a variant.
struct DBusMenuLayoutItem
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv})
struct DBusMenuItem
{
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

// (ias)
struct DBusMenuItemKeys
{
    int id = 0;
    QStringList properties;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// (isvu)
struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument &operator<<(QDBusArgument &arg, const DBusImage &image);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusImage &image);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusToolTip &tip);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItem &item);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItem &item);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &keys);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &keys);
QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event);

// Registers all of the above with Qt's meta-type system and QtDBus; safe to call repeatedly.
void registerTrayDBusTypes();

} // namespace pinnet

Q_DECLARE_METATYPE(pinnet::DBusImage)
Q_DECLARE_METATYPE(pinnet::DBusToolTip)
Q_DECLARE_METATYPE(pinnet::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(pinnet::DBusMenuItem)
Q_DECLARE_METATYPE(pinnet::DBusMenuItemKeys)
Q_DECLARE_METATYPE(pinnet::DBusMenuEvent)
