/*
 * Puts the tray's current label on the bus as one read-only object and tells readers when it
 * changes. LabelAdaptor holds no copy: each property read goes through the publisher to the
 * controller's view. The constructor creates the adaptor, registers the object and then follows
 * viewChanged, with announce sending the new values.
 */
#include "label_publisher.h"

#include "tray_controller.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QVariantMap>

namespace pinnet {

namespace {

class LabelAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pinnet.app.Label")
    Q_PROPERTY(QString Text READ text)
    Q_PROPERTY(QString ToolTip READ toolTip)
    Q_PROPERTY(QString Mode READ mode)
    Q_PROPERTY(QString IconName READ iconName)

public:
    explicit LabelAdaptor(LabelPublisher *publisher)
        : QDBusAbstractAdaptor(publisher), m_publisher(publisher)
    {
    }

    QString text() const { return m_publisher->view().text; }
    QString toolTip() const { return m_publisher->view().toolTip; }
    QString mode() const { return m_publisher->view().mode; }
    QString iconName() const { return m_publisher->view().iconName; }

private:
    LabelPublisher *m_publisher;
};

} // namespace

LabelPublisher::LabelPublisher(TrayController &tray, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_tray(tray), m_bus(std::move(bus))
{
    // The publisher owns the adaptor as its child, and ExportAdaptors finds it there.
    new LabelAdaptor(this);
    // Without a bus, or when registration fails, the publisher stays silent, but view() still
    // works.
    if (!m_bus.isConnected()) return;
    m_exported = m_bus.registerObject(QString::fromLatin1(kObjectPath), this,
                                      QDBusConnection::ExportAdaptors);
    if (!m_exported) return;
    connect(&m_tray, &TrayController::viewChanged, this, &LabelPublisher::announce);
    // A reader that saw the program's bus name before this object existed learns of it here.
    announce();
}

LabelPublisher::~LabelPublisher()
{
    // Registration fails if the path is already taken, and unregistering then would remove
    // somebody else's object.
    if (m_exported) m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

const LabelView &LabelPublisher::view() const
{
    return m_tray.view();
}

void LabelPublisher::announce()
{
    // Always all four: a reader never has to piece the label together from earlier signals.
    const LabelView &v = view();
    const QVariantMap changed{{QStringLiteral("Text"), v.text},
                              {QStringLiteral("ToolTip"), v.toolTip},
                              {QStringLiteral("Mode"), v.mode},
                              {QStringLiteral("IconName"), v.iconName}};
    // QtDBus doesn't send this signal for adaptor properties by itself. The keys above must match
    // the adaptor's property names.
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The last argument lists properties changed without a value; it is empty because all values
    // are included.
    signal << QString::fromLatin1(kInterface) << changed << QStringList();
    m_bus.send(signal);
}

} // namespace pinnet

#include "label_publisher.moc"
