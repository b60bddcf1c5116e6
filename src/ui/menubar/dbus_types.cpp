/*
 * Converts the tray's records to and from D-Bus arguments, and pictures to and from the pixel
 * bytes carried in them. Each record has a pair of stream operators that write and read the same
 * fields in the same order inside one structure; that order is the wire signature, so both halves
 * of a pair must change together. QtDBus reaches the operators through the meta-type system, so
 * registerTrayDBusTypes has to run before these types are sent or received. Menu layouts are
 * recursive: an item's children travel as variants that hold further items.
 */
#include "dbus_types.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace pinnet {

DBusImage DBusImage::fromImage(const QImage &source)
{
    // Hosts expect straight (not premultiplied) alpha, big-endian per 32-bit pixel.
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    DBusImage out;
    out.width = img.width();
    out.height = img.height();
    // The qsizetype cast widens the product on 64-bit platforms, where plain int could overflow
    // for a huge picture. A null image gives 0 × 0 and an empty array.
    out.pixels.resize(qsizetype(img.width()) * img.height() * 4);
    uchar *dst = reinterpret_cast<uchar *>(out.pixels.data());
    for (int y = 0; y < img.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Half-transparent red, 0x80FF0000, becomes the bytes 80 FF 00 00 whatever the byte
            // order of the machine.
            qToBigEndian<quint32>(row[x], dst);
            dst += 4;
        }
    }
    return out;
}

QImage DBusImage::toImage() const
{
    // The sizes may come from a message, so they are checked against the buffer before it is read:
    // 2 × 2 pixels need 16 bytes. Surplus bytes are ignored, and a short buffer gives a null
    // image.
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(width) * height * 4) return {};
    QImage img(width, height, QImage::Format_ARGB32);
    const uchar *src = reinterpret_cast<const uchar *>(pixels.constData());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qFromBigEndian<quint32>(src);
            src += 4;
        }
    }
    return img;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusImage &image)
{
    arg.beginStructure();
    arg << image.width << image.height << image.pixels;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusImage &image)
{
    arg.beginStructure();
    arg >> image.width >> image.height >> image.pixels;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusToolTip &tip)
{
    arg.beginStructure();
    arg << tip.iconName << tip.images << tip.title << tip.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusToolTip &tip)
{
    arg.beginStructure();
    arg >> tip.iconName >> tip.images >> tip.title >> tip.description;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    // The element type is named up front so that a leaf without children still writes a correctly
    // typed empty array.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // Children are appended below, so leftovers in a reused item would otherwise stay in front of
    // the new ones.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant wrapped;
        arg >> wrapped;
        DBusMenuLayoutItem child;
        const QVariant v = wrapped.variant();
        // A child taken from a message is still packed as a QDBusArgument, and unpacking it enters
        // this operator again one level deeper. A variant built in this process can already hold
        // the item itself.
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> child;
        else if (v.canConvert<DBusMenuLayoutItem>())
            child = v.value<DBusMenuLayoutItem>();
        item.children.append(child);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItem &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItem &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &keys)
{
    arg.beginStructure();
    arg << keys.id << keys.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &keys)
{
    arg.beginStructure();
    arg >> keys.id >> keys.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event)
{
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event)
{
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

void registerTrayDBusTypes()
{
    // The initialiser of a local static runs once, on the first call, even when several threads
    // arrive together; later calls only pass by.
    static const bool done = [] {
        qDBusRegisterMetaType<DBusImage>();
        qDBusRegisterMetaType<DBusImageList>();
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace pinnet
