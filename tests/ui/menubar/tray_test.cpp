// The tray item as a host sees it: its properties, signals and menu read over the session
// bus from a connection of their own, its registration with the watcher, and the fallback.

#include "app/app_state.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "service/pinnet_service.h"
#include "support/briefings.h"
#include "support/memory_token_store.h"
#include "support/sandbox.h"
#include "ui/menubar/dbus_menu.h"
#include "ui/menubar/icons.h"
#include "ui/menubar/label_publisher.h"
#include "ui/menubar/tray_controller.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace pinnet;
using namespace pinnet::test;

namespace {

// Runs the tray controller in the test process and talks to it through a second bus connection, so
// that values are checked after a real trip over D-Bus. Most tests follow one path: fill
// FakeInputs, build a TrayController on it, wait for registration, then read properties, send
// calls or count signals through the shared Host. The fallback test replaces the session's watcher
// with one it can start and stop, and the last test connects the real application objects. Signals
// arrive asynchronously, so tests use round trips or later changes as barriers before they judge
// what was sent.
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Label inputs that a test sets by hand. Writing a field notifies nobody; the controller hears of
// it only through show() or poke(). Tests declare it before the controller, so it is destroyed
// after it.
class FakeInputs : public LabelInputs
{
public:
    std::optional<Briefing> good;
    // Idle with no briefing is the starting point, which the label treats as loading.
    LoadState loadState = LoadState::idle();
    Instant clock = kTen;
    QString ambient = QStringLiteral("habits");

    const std::optional<Briefing> &lastGood() const override { return good; }
    const LoadState &state() const override { return loadState; }
    Instant now() const override { return clock; }
    QString ambientRaw() const override { return ambient; }

    // Both fields are set before the signal goes out, so a listener that reads back at once never
    // sees a new briefing with an old state.
    void show(const Briefing &b)
    {
        good = b;
        loadState = LoadState::loaded(b);
        Q_EMIT changed();
    }
    // Announces the fields as they stand: after a direct write to one of them, or with nothing
    // changed to test that no signal follows.
    void poke() { Q_EMIT changed(); }
};

// A second bus connection that behaves like a tray host: async calls, waiting in an event
// loop so the item in this same process can answer.
class Host
{
public:
    // A named connection is separate from sessionBus(), which the item uses. The name is fixed, so
    // a second Host alive at the same time would share this connection and lose it when the first
    // is destroyed.
    Host() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name())) {}
    ~Host() { QDBusConnection::disconnectFromBus(name()); }

    QDBusConnection &bus() { return m_bus; }

    // Sends one call and returns the reply, whether it is a result or an error. Callers that
    // expect a refusal check the message type themselves.
    QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                      const QString &method, const QVariantList &args = {})
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
        msg.setArguments(args);
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(msg, 5000));
        // The loop runs only while the reply is outstanding. It ends on a result, an error or the
        // 5000 ms timeout alike, so a silent item cannot hang the test.
        if (!watcher.isFinished()) {
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop,
                             &QEventLoop::quit);
            loop.exec();
        }
        return watcher.reply();
    }

    // Reads all properties of one interface. A failed call logs a warning and gives an empty map,
    // so the comparisons that follow fail on missing values.
    QVariantMap getAll(const QString &service, const QString &path, const QString &interface)
    {
        const QDBusMessage reply =
            call(service, path, kProperties, QStringLiteral("GetAll"), {interface});
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning() << "GetAll failed:" << reply.errorName() << reply.errorMessage();
        // The map arrives still marshalled as a QDBusArgument, which a plain QVariant conversion
        // would not unpack.
        return qdbus_cast<QVariantMap>(reply.arguments().value(0));
    }

    // Reads one property. The reply wraps the value in a D-Bus variant, which is removed here; a
    // failed call gives an invalid QVariant.
    QVariant get(const QString &service, const QString &path, const QString &interface,
                 const QString &property)
    {
        const QDBusMessage reply =
            call(service, path, kProperties, QStringLiteral("Get"), {interface, property});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

private:
    static QString name() { return QStringLiteral("pinnet-test-host"); }
    QDBusConnection m_bus;
};

// Counts the item's change signals as a host receives them.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    // The counts and lists are never reset, so tests compare running totals.
    int newIcon = 0;
    int newToolTip = 0;
    int newStatus = 0;
    QStringList labels;
    QList<uint> layoutRevisions;
    QList<QVariantMap> labelChanges;

public Q_SLOTS:
    // PropertiesChanged names the interface it speaks for, and changes of other interfaces at the
    // same path are dropped. The list of invalidated names is ignored.
    void onLabelChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == QLatin1String(LabelPublisher::kInterface)) labelChanges.append(changed);
    }
    void onNewIcon() { ++newIcon; }
    void onNewToolTip() { ++newToolTip; }
    void onNewStatus(const QString &) { ++newStatus; }
    // The second argument is the label's width guide, which is not recorded.
    void onLabel(const QString &label, const QString &) { labels.append(label); }
    void onLayout(uint revision, int) { layoutRevisions.append(revision); }
};

// A StatusNotifierWatcher of the test's own, under a name of its own, that can come and go.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    // One entry per call, duplicates kept, so registering again after a watcher restart shows up
    // as a longer list.
    QStringList registrations;

public Q_SLOTS:
    // The slot's name is the D-Bus method name and the class info above gives its interface, so
    // neither can change without breaking the item's call.
    void RegisterStatusNotifierItem(const QString &service) { registrations.append(service); }
};

// Flattens the top level of a menu into its labels, with "-" for a separator, so that order and
// grouping compare as one list. Submenus are not entered.
QStringList menuLabels(const DBusMenuLayoutItem &root)
{
    QStringList out;
    for (const DBusMenuLayoutItem &child : root.children) {
        if (child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            out.append(QStringLiteral("-"));
        else
            out.append(child.properties.value(QStringLiteral("label")).toString());
    }
    return out;
}

// Gives the D-Bus type a value was sent as. Structures and other compound values may still be a
// QDBusArgument, which knows its own signature; values already turned into Qt types are mapped
// back through the metatype.
QString signatureOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QDBusArgument>())
        return v.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(v.metaType()));
}

} // namespace

// One Host connection and one configuration folder serve the whole run, while each test builds its
// own inputs and controller. QtTest runs the slots in the order declared here.
class TrayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void propertiesFollowTheLabel_data();
    void propertiesFollowTheLabel();
    void fixedProperties();
    void introspectionMatchesProperties();
    void registeredWithTheWatcher();
    void changeSignalsOnlyOnChange();
    void pixmapsAreLightArgbInNetworkOrder();
    void toolTipBodyIsEscaped();
    void labelPublishedForStatusBars();
    void activateReportsThePoint_data();
    void activateReportsThePoint();
    void contextMenuShowsTheMenu();
    void menuLayoutAndClicks_data();
    void menuLayoutAndClicks();
    void menuRejectsUnknownItems();
    void openItemGoesFirst();
    void fallbackFollowsTheWatcher();
    void appInputsRelayChanges();

private:
    // Waits until the item's name is on the bus and the watcher has taken it.
    static bool waitRegistered(TrayController &tray)
    {
        // Keeps the event loop turning while it waits, since the watcher's answer is delivered
        // through it. False means 5000 ms passed without a registration.
        return QTest::qWaitFor([&] { return tray.item().isRegisteredWithWatcher(); }, 5000);
    }

    QTemporaryDir m_config;
    // Opened when the test object is constructed, before initTestCase() runs.
    Host m_host;
};

// Checks what the session must provide. If a check fails here, QtTest runs none of the tests,
// instead of letting each of them time out.
void TrayTest::initTestCase()
{
    // Settings of our own: other tests of the session share its configuration folder.
    QVERIFY(m_config.isValid());
    // Has to be set before the tests create anything that looks up the configuration folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run inside the test session bus");
    QVERIFY2(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                 QStringLiteral("org.kde.StatusNotifierWatcher")),
             "the test session runs a StatusNotifierWatcher");
}

// The scenario number selects the case in the switch of propertiesFollowTheLabel(). Numbers 2 to 5
// also index its list of ambient settings, so rows cannot be renumbered alone.
void TrayTest::propertiesFollowTheLabel_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");

    QTest::newRow("meeting in 12 minutes") << 0 << "pinnet-calendar-badge-clock-symbolic"
                                           << "Design review \u00B7 12m";
    QTest::newRow("meeting in progress") << 1 << "pinnet-record-circle-symbolic"
                                         << "Weekly planning\u2026";
    QTest::newRow("habits") << 2 << "pinnet-checkmark-circle-symbolic"
                            << "3/5";
    QTest::newRow("focus") << 3 << "pinnet-brain-head-profile-symbolic"
                           << "42%";
    QTest::newRow("chores") << 4 << "pinnet-checklist-symbolic"
                            << "4";
    // With nothing to say the label is empty, but an icon is still expected, or the item would be
    // invisible.
    QTest::newRow("nothing") << 5 << "pinnet-calendar-symbolic"
                             << "";
    QTest::newRow("failed before any briefing")
        << 6 << "pinnet-calendar-badge-exclamationmark-symbolic"
        << "";
    QTest::newRow("loading") << 7 << "pinnet-calendar-symbolic"
                             << "";
}

void TrayTest::propertiesFollowTheLabel()
{
    QFETCH(int, scenario);
    QFETCH(QString, icon);
    QFETCH(QString, label);

    FakeInputs inputs;
    // The controller is built before the inputs change, so these values can only arrive through
    // the changed signal and not from construction.
    TrayController tray(inputs);
    switch (scenario) {
    case 0:
        inputs.show(briefing({meeting("Design review", kTen + 12 * kMinute, kTen + 40 * kMinute)}));
        break;
    case 1:
        inputs.show(briefing(
            {meeting("Weekly planning meeting", kTen - 5 * kMinute, kTen + 25 * kMinute)}));
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        // Scenario 3 takes index 1, "focus", for which the row expects 42%. The briefing has no
        // meeting, so nothing takes precedence over the summary.
        inputs.ambient = QStringList{"habits", "focus", "chores", "none"}.at(scenario - 2);
        inputs.show(briefing());
        break;
    case 6:
        // No briefing was ever shown, so the failure itself decides the icon. With an earlier
        // briefing the label would carry on from that.
        inputs.loadState = LoadState::failed(QStringLiteral("Network error"));
        inputs.poke();
        break;
    case 7:
        inputs.loadState = LoadState::loading();
        inputs.poke();
        break;
    }
    // The item's bus name is used as a destination next, so it has to be owned by then.
    QVERIFY(waitRegistered(tray));

    const QVariantMap props = m_host.getAll(tray.item().serviceName(),
                                            QStringLiteral("/StatusNotifierItem"), kItemInterface);
    QCOMPARE(props.value("IconName").toString(), icon);
    QCOMPARE(props.value("XAyatanaLabel").toString(), label);
    // The guide reserves width for the label, so it must be empty exactly when the label is;
    // otherwise a host could keep a gap beside the icon.
    QCOMPARE(props.value("XAyatanaLabelGuide").toString().isEmpty(), label.isEmpty());

    const DBusToolTip tip = qdbus_cast<DBusToolTip>(props.value("ToolTip"));
    QCOMPARE(tip.iconName, icon);
    QCOMPARE(tip.title, QStringLiteral("Pinnet"));
    // Its lines are the label view's (tested on their own), as HTML.
    QCOMPARE(tip.description,
             tray.view().toolTip.toHtmlEscaped().replace('\n', QStringLiteral("<br/>")));
    // Holds for the rows with an empty label too: loading, failed and nothing chosen still explain
    // themselves in the tool tip.
    QVERIFY(!tip.description.isEmpty());
    // The tool tip refers to its icon by name and sends no pixels of its own.
    QVERIFY(tip.images.isEmpty());

    // The host must find the named icon through IconThemePath.
    const QString themePath = props.value("IconThemePath").toString();
    // Follows the icon theme layout from the published folder, so a renamed or uninstalled file
    // fails here even when the name on the bus is right.
    QVERIFY2(QFileInfo::exists(themePath + "/hicolor/scalable/apps/" + icon + ".svg"),
             qPrintable(themePath));
}

void TrayTest::fixedProperties()
{
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QVariantMap props = m_host.getAll(tray.item().serviceName(),
                                            QStringLiteral("/StatusNotifierItem"), kItemInterface);
    QCOMPARE(props.value("Category").toString(), QStringLiteral("ApplicationStatus"));
    QCOMPARE(props.value("Id").toString(), QStringLiteral("pinnet"));
    QCOMPARE(props.value("Title").toString(), QStringLiteral("Pinnet"));
    QCOMPARE(props.value("Status").toString(), QStringLiteral("Active"));
    // A missing property would also read as false, so its presence is checked before its value.
    QVERIFY(props.contains("ItemIsMenu"));
    QCOMPARE(props.value("ItemIsMenu").toBool(), false);
    // The type check serves the same purpose: an absent value would convert to 0 and pass the next
    // line.
    QCOMPARE(props.value("WindowId").metaType(), QMetaType::fromType<int>());
    QCOMPARE(props.value("WindowId").toInt(), 0);
    QCOMPARE(props.value("AttentionIconName").toString(), QString());
    QCOMPARE(props.value("OverlayIconName").toString(), QString());
    // Hosts find the menu through this path, so it must be the one the menu object is exported at,
    // which is read below.
    QCOMPARE(props.value("Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
    // The process id is part of the name. What follows the last dash is left open, since only the
    // prefix is checked.
    QVERIFY(tray.item().serviceName().startsWith(
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));

    const QVariantMap menuProps =
        m_host.getAll(tray.item().serviceName(), QStringLiteral("/MenuBar"), kMenuInterface);
    QCOMPARE(menuProps.value("Version").toUInt(), 3u);
    QCOMPARE(menuProps.value("TextDirection").toString(), QStringLiteral("ltr"));
    QCOMPARE(menuProps.value("Status").toString(), QStringLiteral("normal"));
}

void TrayTest::introspectionMatchesProperties()
{
    // Hosts build proxies from introspection: every property must be declared with the type
    // it is actually sent as.
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QString service = tray.item().serviceName();

    // The item and its menu are separate objects, and both have to keep declaration and values in
    // step.
    for (const auto &[path, interface] :
         {std::pair{QStringLiteral("/StatusNotifierItem"), kItemInterface},
          std::pair{QStringLiteral("/MenuBar"), kMenuInterface}}) {
        const QDBusMessage reply =
            m_host.call(service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                        QStringLiteral("Introspect"));
        // Property name to declared type. A QMap sorts its keys just as QVariantMap does, so the
        // two key lists can be compared directly below.
        QMap<QString, QString> declared;
        QXmlStreamReader xml(reply.arguments().value(0).toString());
        // The document also describes other interfaces of the object, such as the standard ones;
        // their properties must not be mixed in.
        bool inInterface = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
                inInterface = xml.attributes().value("name") == interface;
            else if (xml.isEndElement() && xml.name() == QLatin1String("interface"))
                inInterface = false;
            else if (inInterface && xml.isStartElement() && xml.name() == QLatin1String("property"))
                declared.insert(xml.attributes().value("name").toString(),
                                xml.attributes().value("type").toString());
        }
        // An empty or truncated document ends in a parser error, so a failed call is caught here.
        QVERIFY(!xml.hasError());
        const QVariantMap values = m_host.getAll(service, path, interface);
        // Two empty lists would compare equal, so at least one property is required.
        QVERIFY(!values.isEmpty());
        // Works in both directions: a property sent but not declared fails, and so does one
        // declared but not sent.
        QCOMPARE(QStringList(values.keys()), QStringList(declared.keys()));
        // The key is appended to both sides only so that a failure names the property.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QCOMPARE(signatureOf(it.value()) + " " + it.key(),
                     declared.value(it.key()) + " " + it.key());
    }
}

void TrayTest::registeredWithTheWatcher()
{
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    // Read from the session's own watcher, so this confirms its view and not only the item's
    // belief that it is registered.
    const QStringList items =
        m_host
            .get("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                 "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
            .toStringList();
    const QString name = tray.item().serviceName();
    // A prefix is enough, because an entry may carry the object path after the service name.
    QVERIFY2(std::any_of(items.cbegin(), items.cend(),
                         [&](const QString &s) { return s.startsWith(name); }),
             qPrintable(items.join(", ")));
}

void TrayTest::changeSignalsOnlyOnChange()
{
    FakeInputs inputs;
    // Shown before the controller exists, so the countdown is its first state and not a change
    // that would be counted.
    inputs.show(briefing({meeting("Design review", kTen + 12 * kMinute, kTen + 40 * kMinute)}));
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));

    SignalLog log;
    // Signals carry the sender's unique name, so the subscriptions use that instead of the item's
    // well-known name.
    const QString service = tray.item().uniqueName();
    const QString path = QStringLiteral("/StatusNotifierItem");
    QVERIFY(
        m_host.bus().connect(service, path, kItemInterface, "NewIcon", &log, SLOT(onNewIcon())));
    QVERIFY(m_host.bus().connect(service, path, kItemInterface, "NewToolTip", &log,
                                 SLOT(onNewToolTip())));
    QVERIFY(m_host.bus().connect(service, path, kItemInterface, "NewStatus", &log,
                                 SLOT(onNewStatus(QString))));
    QVERIFY(m_host.bus().connect(service, path, kItemInterface, "XAyatanaNewLabel", &log,
                                 SLOT(onLabel(QString, QString))));
    // A round trip makes sure the match rules are in place before anything is sent.
    m_host.getAll(service, path, kItemInterface);

    // Re-evaluations with the same outcome send nothing; a later change is the barrier,
    // since a sender's signals arrive in order.
    inputs.poke();
    inputs.poke();
    // One minute on, the 12 minutes to the meeting become 11, so the label changes while the icon
    // stays.
    inputs.clock += kMinute;
    inputs.poke();
    // A label sent by either of the first two pokes would stand before this entry and break the
    // equality.
    QTRY_COMPARE_WITH_TIMEOUT(log.labels, QStringList{"Design review \u00B7 11m"}, 5000);
    QCOMPARE(log.newIcon, 0);
    // The tool tip is sent after the label; any sent by the first pokes came before it.
    QTRY_COMPARE_WITH_TIMEOUT(log.newToolTip, 1, 5000);

    // The clock is now 16 minutes past kTen, inside the meeting that runs from 12 to 40.
    inputs.clock += 15 * kMinute; // in progress now
    inputs.poke();
    QTRY_COMPARE_WITH_TIMEOUT(log.newIcon, 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(log.labels.size(), 2, 5000);
    // The countdown is gone, and this title is short enough to stay whole.
    QCOMPARE(log.labels.last(), QStringLiteral("Design review"));
    QCOMPARE(log.newStatus, 0);
}

// Checks the raw pixels offered to hosts that cannot use the icon name. Each pixel is four bytes
// in the order alpha, red, green, blue, whatever the machine's byte order.
void TrayTest::pixmapsAreLightArgbInNetworkOrder()
{
    FakeInputs inputs;
    inputs.show(briefing()); // habits: checkmark.circle
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QVariantMap props = m_host.getAll(tray.item().serviceName(),
                                            QStringLiteral("/StatusNotifierItem"), kItemInterface);
    const DBusImageList images = qdbus_cast<DBusImageList>(props.value("IconPixmap"));

    QList<int> sizes;
    for (const DBusImage &image : images) {
        sizes.append(image.width);
        QCOMPARE(image.height, image.width);
        // Four bytes per pixel with no row padding: a 16 by 16 image is exactly 1024 bytes.
        QCOMPARE(image.pixels.size(), qsizetype(image.width) * image.height * 4);

        bool sawOpaque = false;
        bool sawEdge = false;
        // Plain char may be signed, which would turn 0xe0 into a negative number in the
        // comparisons below.
        const auto *px = reinterpret_cast<const uchar *>(image.pixels.constData());
        QCOMPARE(int(px[0]), 0); // the top-left corner is transparent
        for (qsizetype i = 0; i < image.pixels.size(); i += 4) {
            const uchar a = px[i], r = px[i + 1], g = px[i + 2], b = px[i + 3];
            if (a == 255) {
                sawOpaque = true;
                QVERIFY2(r >= 0xe0 && g >= 0xe0 && b >= 0xe0, "opaque pixels are light");
            } else if (a > 40 && a < 200) {
                // Premultiplied storage would scale the colour by alpha: red 0xe0 at alpha 128
                // would be stored as about 0x70 and fail the next check.
                sawEdge = true;
                // Straight alpha: an anti-aliased edge keeps the full colour.
                QVERIFY2(r >= 0xe0, "edge pixels are not premultiplied");
            }
        }
        // Without these two, a fully transparent image would pass the loop with nothing checked.
        QVERIFY(sawOpaque);
        QVERIFY(sawEdge);
    }
    // The order is compared as well as the set, smallest first.
    QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48}));
}

void TrayTest::toolTipBodyIsEscaped()
{
    // Hosts render the tool-tip body as HTML; a meeting title must stay text.
    FakeInputs inputs;
    // The meeting is in progress, so the title stands alone as the label. At 15 characters it is
    // not shortened, and the markup arrives complete.
    inputs.show(briefing({meeting("<b>1:1</b> & co", kTen - kMinute, kTen + 30 * kMinute)}));
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QVariantMap props = m_host.getAll(tray.item().serviceName(),
                                            QStringLiteral("/StatusNotifierItem"), kItemInterface);
    QCOMPARE(qdbus_cast<DBusToolTip>(props.value("ToolTip")).description,
             QStringLiteral("&lt;b&gt;1:1&lt;/b&gt; &amp; co"));
    // The label is sent as plain text, so it must not be escaped, or a host would show the
    // entities.
    QCOMPARE(props.value("XAyatanaLabel").toString(), QStringLiteral("<b>1:1</b> & co"));

    // A tool tip of several lines: each line a line of its own in the host's HTML.
    inputs.loadState = LoadState::failed(QStringLiteral("Server error (503)"));
    // The briefing is kept, so the failure is added as a second line. Escaping has to come before
    // newlines become break tags, or the tags would be escaped too.
    inputs.poke();
    QCOMPARE(
        qdbus_cast<DBusToolTip>(m_host
                                    .getAll(tray.item().serviceName(),
                                            QStringLiteral("/StatusNotifierItem"), kItemInterface)
                                    .value("ToolTip"))
            .description,
        QStringLiteral("&lt;b&gt;1:1&lt;/b&gt; &amp; co<br/>Refresh failed: Server error (503)"));
}

// What pinnet-bar reads: the label's four properties, announced once on appearing and again
// on every change of any of them, never for a re-evaluation that changed nothing.
void TrayTest::labelPublishedForStatusBars()
{
    FakeInputs inputs;
    inputs.show(briefing({meeting("Design review", kTen + 12 * kMinute, kTen + 40 * kMinute)}));
    TrayController tray(inputs);
    // The label object is reached through the connection's unique name, with no well-known name of
    // its own.
    const QString service = QDBusConnection::sessionBus().baseService();
    const QString path = QString::fromLatin1(LabelPublisher::kObjectPath);
    const QString interface = QString::fromLatin1(LabelPublisher::kInterface);

    SignalLog log;
    // Subscribed before the publisher exists, so that its first announcement is not missed.
    QVERIFY(m_host.bus().connect(service, path, kProperties, "PropertiesChanged", &log,
                                 SLOT(onLabelChanged(QString, QVariantMap, QStringList))));
    // The label object is not exported yet, so the round trip goes to the tray item. The bus
    // handles one connection's messages in order, so the subscription is active once this returns.
    m_host.getAll(service, QStringLiteral("/StatusNotifierItem"), kItemInterface); // barrier

    // Held by pointer so that the test can end its life midway and look at what remains on the
    // bus.
    auto publisher = std::make_unique<LabelPublisher>(tray, QDBusConnection::sessionBus());
    QVERIFY(publisher->isExported());
    // The icon appears under its plain dotted name here, not under the theme name that the tray
    // item sends.
    const QVariantMap expected{{"Text", QStringLiteral("Design review · 12m")},
                               {"ToolTip", QStringLiteral("Design review · 12m")},
                               {"Mode", QStringLiteral("countdown")},
                               {"IconName", QStringLiteral("calendar.badge.clock")}};
    QCOMPARE(m_host.getAll(service, path, interface), expected);
    // The announcement on appearing carries all four values, so a bar that was already listening
    // needs no separate read.
    QTRY_COMPARE_WITH_TIMEOUT(log.labelChanges, QList<QVariantMap>{expected}, 5000);

    // Had this sent anything, it would be the second entry and the comparison with the habits
    // values below would fail.
    inputs.poke(); // nothing changed
    inputs.show(briefing());
    QTRY_COMPARE_WITH_TIMEOUT(log.labelChanges.size(), 2, 5000);
    QCOMPARE(log.labelChanges.at(1),
             (QVariantMap{{"Text", QStringLiteral("3/5")},
                          {"ToolTip", QStringLiteral("Habits: 3/5\nNo more meetings today")},
                          {"Mode", QStringLiteral("ambient")},
                          {"IconName", QStringLiteral("checkmark.circle")}}));

    // Gone with its publisher: a restarted program can publish again.
    publisher.reset();
    // The same call succeeded above, so an error now shows that the object went away with its
    // publisher.
    const QDBusMessage reply =
        m_host.call(service, path, kProperties, QStringLiteral("GetAll"), {interface});
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    // Exporting again at the same path would fail if the first publisher had left its registration
    // behind.
    QVERIFY(LabelPublisher(tray, QDBusConnection::sessionBus()).isExported());
}

// Both methods are expected to raise the same signal, so a middle click opens the same thing as a
// left click.
void TrayTest::activateReportsThePoint_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("Activate") << "Activate";
    QTest::newRow("SecondaryActivate") << "SecondaryActivate";
}

void TrayTest::activateReportsThePoint()
{
    QFETCH(QString, method);
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    QSignalSpy spy(&tray, &TrayController::activateRequested);
    // The coordinates go out as two plain integers, the argument types the methods are called with
    // by hosts.
    const QDBusMessage reply =
        m_host.call(tray.item().serviceName(), "/StatusNotifierItem", kItemInterface, method,
                    {QVariant::fromValue(1210), QVariant::fromValue(14)});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // Compared without waiting: the signal must already have been emitted by the time the reply is
    // back.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toPoint(), QPoint(1210, 14));
}

void TrayTest::contextMenuShowsTheMenu()
{
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    m_host.call(tray.item().serviceName(), "/StatusNotifierItem", kItemInterface, "ContextMenu",
                {QVariant::fromValue(100), QVariant::fromValue(20)});
    // Polled, because the popup may become visible only after the call has been answered.
    QTRY_VERIFY(tray.menu()->isVisible());
    tray.menu()->hide();
}

// SIGNAL() turns each signal into a string that fits in a table column. QSignalSpy needs the
// marker the macro adds, so a bare signature would not do. The labels must match the menu text
// exactly, as they are used to find the entry.
void TrayTest::menuLayoutAndClicks_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("Refresh") << "Refresh" << QByteArray(SIGNAL(refreshRequested()));
    QTest::newRow("Settings") << "Settings" << QByteArray(SIGNAL(settingsRequested()));
    QTest::newRow("Quit Pinnet") << "Quit Pinnet" << QByteArray(SIGNAL(quitRequested()));
}

void TrayTest::menuLayoutAndClicks()
{
    QFETCH(QString, label);
    QFETCH(QByteArray, signal);

    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QString service = tray.item().serviceName();

    // Parent 0 is the root, depth -1 asks for all levels, and the empty list asks for all
    // properties.
    const QDBusMessage reply =
        m_host.call(service, "/MenuBar", kMenuInterface, "GetLayout", {0, -1, QStringList()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // The reply is a revision number followed by one item: its id, its properties and its
    // children, each child wrapped in a variant.
    QCOMPARE(reply.signature(), QStringLiteral("u(ia{sv}av)"));
    const DBusMenuLayoutItem root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1));
    QCOMPARE(root.id, 0);
    QCOMPARE(root.properties.value("children-display").toString(), QStringLiteral("submenu"));
    QCOMPARE(menuLabels(root), (QStringList{"Refresh", "Settings", "-", "Quit Pinnet"}));

    // Stays -1 if no entry has the label. Id 0 is the root, so a real entry must be above it.
    int id = -1;
    for (const DBusMenuLayoutItem &child : root.children) {
        if (child.properties.value("label").toString() == label) id = child.id;
    }
    QVERIFY(id > 0);

    // This spy watches the row's signal and the next three watch every candidate. A total of one
    // then proves that the click raised the right signal and no other.
    QSignalSpy wanted(&tray, signal.constData());
    QSignalSpy refresh(&tray, &TrayController::refreshRequested);
    QSignalSpy settings(&tray, &TrayController::settingsRequested);
    QSignalSpy quit(&tray, &TrayController::quitRequested);
    // The event carries the id, the kind, a payload variant and a timestamp. The timestamp must be
    // unsigned to match the method's signature.
    const QDBusMessage clicked = m_host.call(
        service, "/MenuBar", kMenuInterface, "Event",
        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    QCOMPARE(clicked.type(), QDBusMessage::ReplyMessage);
    // Polled, because the action may run after the call has been answered.
    QTRY_COMPARE(wanted.size(), 1);
    QCOMPARE(refresh.size() + settings.size() + quit.size(), 1);

    // Hovering is no click.
    m_host.call(service, "/MenuBar", kMenuInterface, "Event",
                {id, QStringLiteral("hovered"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    // Nothing marks the absence of a signal, so a late one is given a short while to turn up.
    QTest::qWait(20);
    QCOMPARE(wanted.size(), 1);
}

// An id that the menu does not have must produce a D-Bus error for single calls. 4242 is far above
// the ids of this small menu.
void TrayTest::menuRejectsUnknownItems()
{
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QString service = tray.item().serviceName();
    const QDBusMessage event = m_host.call(
        service, "/MenuBar", kMenuInterface, "Event",
        {4242, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    QCOMPARE(event.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage layout =
        m_host.call(service, "/MenuBar", kMenuInterface, "GetLayout", {4242, -1, QStringList()});
    QCOMPARE(layout.type(), QDBusMessage::ErrorMessage);
    // A group call does not fail as a whole: the root is accepted, and the unknown id comes back
    // in the reply's second list.
    const QDBusMessage toShow = m_host.call(service, "/MenuBar", kMenuInterface, "AboutToShowGroup",
                                            {QVariant::fromValue(QList<int>{0, 4242})});
    QCOMPARE(toShow.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(qdbus_cast<QList<int>>(toShow.arguments().at(1)), QList<int>{4242});
}

void TrayTest::openItemGoesFirst()
{
    FakeInputs inputs;
    TrayController tray(inputs);
    QVERIFY(waitRegistered(tray));
    const QString service = tray.item().serviceName();

    SignalLog log;
    QVERIFY(m_host.bus().connect(tray.item().uniqueName(), "/MenuBar", kMenuInterface,
                                 "LayoutUpdated", &log, SLOT(onLayout(uint, int))));
    // A round trip on the same connection, so that the subscription is in force before the menu
    // changes.
    m_host.getAll(service, "/MenuBar", kMenuInterface);

    // Adding the item twice must return the same action instead of a second entry.
    QAction *open = tray.addOpenItem();
    QCOMPARE(tray.addOpenItem(), open);
    QTRY_COMPARE_WITH_TIMEOUT(log.layoutRevisions.size(), 1, 5000);

    const QDBusMessage reply =
        m_host.call(service, "/MenuBar", kMenuInterface, "GetLayout", {0, -1, QStringList()});
    // The current revision still equals the first one announced. A second change from the repeated
    // call would have raised it.
    QCOMPARE(reply.arguments().at(0).toUInt(), log.layoutRevisions.first());
    const DBusMenuLayoutItem root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1));
    // The new entry brings a separator of its own, so the earlier entries keep their order below
    // it.
    QCOMPARE(menuLabels(root),
             (QStringList{"Open Pinnet", "-", "Refresh", "Settings", "-", "Quit Pinnet"}));

    QSignalSpy activate(&tray, &TrayController::activateRequested);
    // The payload is a number here and a string in the other click test; both count as a click.
    m_host.call(service, "/MenuBar", kMenuInterface, "Event",
                {root.children.first().id, QStringLiteral("clicked"),
                 QVariant::fromValue(QDBusVariant(0)), 0u});
    QTRY_COMPARE(activate.size(), 1);
    // Opening from the menu raises the same signal as Activate but has no click position, so
    // receivers must handle a null point.
    QCOMPARE(activate.at(0).at(0).toPoint(), QPoint());
}

void TrayTest::fallbackFollowsTheWatcher()
{
    // A watcher of our own under a private name, so it can vanish and come back.
    const QString watcherName =
        QStringLiteral("org.pinnet.TestWatcher%1").arg(QCoreApplication::applicationPid());
    // A connection of its own lets the name be taken and released without touching the connection
    // the item lives on.
    QDBusConnection watcherBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "pinnet-test-watcher");
    FakeWatcher watcher;
    // The object is exported before the name is taken, so a first registration finds something to
    // answer it.
    QVERIFY(watcherBus.registerObject("/StatusNotifierWatcher", &watcher,
                                      QDBusConnection::ExportAllSlots));

    FakeInputs inputs;
    StatusNotifierItem::Options options;
    options.watcherService = watcherName;
    // Shortens the wait between attempts, so the refused registration further down is repeated
    // well within the test's timeouts.
    options.retryDelay = std::chrono::milliseconds(50);
    TrayController tray(inputs, options);

    // No watcher: the classic tray icon stands in, with the same icon and tool tip.
    QTRY_VERIFY_WITH_TIMEOUT(tray.item().fallbackIcon() && tray.item().fallbackIcon()->isVisible(),
                             5000);
    QVERIFY(!tray.item().isRegisteredWithWatcher());
    QVERIFY(tray.item().fallbackIcon()->toolTip().contains("Pinnet"));

    QVERIFY(watcherBus.registerService(watcherName));
    // The whole list is compared, so registering twice for one appearance of the watcher would
    // fail.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.registrations, QStringList{tray.item().serviceName()}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(tray.item().isRegisteredWithWatcher(), 5000);
    // The fallback is hidden, not deleted, and the pointer is used again when the watcher leaves.
    // Showing both would put two icons in the tray.
    QVERIFY(!tray.item().fallbackIcon()->isVisible());

    QVERIFY(watcherBus.unregisterService(watcherName));
    QTRY_VERIFY_WITH_TIMEOUT(tray.item().fallbackIcon()->isVisible(), 5000);
    QVERIFY(!tray.item().isRegisteredWithWatcher());

    // The watcher restarted: it knows nothing, so the item registers again.
    QVERIFY(watcherBus.registerService(watcherName));
    // The second entry is the new registration, since the list still holds the one from before the
    // restart.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.registrations.size(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!tray.item().fallbackIcon()->isVisible(), 5000);

    // A watcher that owns its name before its object answers: the item asks again.
    QVERIFY(watcherBus.unregisterService(watcherName));
    QTRY_VERIFY_WITH_TIMEOUT(!tray.item().isRegisteredWithWatcher(), 5000);
    // The name will come back without an object behind it, which makes the bus answer the
    // registration with UnknownObject.
    watcherBus.unregisterObject("/StatusNotifierWatcher");
    // Set up before the name returns, or the refusal could be emitted unseen.
    QSignalSpy refused(&tray.item(), &StatusNotifierItem::registrationRefused);
    QVERIFY(watcherBus.registerService(watcherName));
    QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 5000);
    QCOMPARE(refused.first().at(0).toString(),
             QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    QCOMPARE(refused.first().at(1).toBool(), false);
    // Only the object appears; the name keeps its owner, so no change of ownership prompts the
    // item. The third registration must come from its own retry.
    QVERIFY(watcherBus.registerObject("/StatusNotifierWatcher", &watcher,
                                      QDBusConnection::ExportAllSlots));
    QTRY_COMPARE_WITH_TIMEOUT(watcher.registrations.size(), 3, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(tray.item().isRegisteredWithWatcher(), 5000);

    // The name and the object are withdrawn before the local watcher goes out of scope, and the
    // named connection is closed after them.
    watcherBus.unregisterService(watcherName);
    watcherBus.unregisterObject("/StatusNotifierWatcher");
    QDBusConnection::disconnectFromBus("pinnet-test-watcher");
}

// Connects the real settings, state and ticker instead of FakeInputs. The controller and the
// inputs are declared last, so they are destroyed before the objects they were built on.
void TrayTest::appInputsRelayChanges()
{
    QTemporaryDir config;
    Settings settings(config.filePath(QStringLiteral("pinnet.conf")));
    MemoryTokenStore tokens;
    PinnetService service(tokens);
    AppState::Options options;
    // With no automatic start the state stays where it began, so the controller is expected to be
    // in loading mode.
    options.startAtOnce = false;
    AppState appState({settings, tokens, service}, options);
    Instant clock = kTen;
    // The ticker reads the test's clock by reference, so raising the variable moves its time. The
    // one-hour interval keeps its own timer out of the way, leaving tick() as the only trigger.
    Ticker ticker([&clock] { return clock; }, std::chrono::hours(1));

    TrayController tray(appState, ticker, settings);
    QCOMPARE(tray.mode(), MenuBarLabel::Mode::loading());
    QCOMPARE(tray.item().iconName(), QStringLiteral("pinnet-calendar-symbolic"));

    // A separate adapter on the same objects, so that its signal can be watched directly.
    AppLabelInputs inputs(appState, ticker, settings);
    QSignalSpy changed(&inputs, &LabelInputs::changed);
    // Moving the clock announces nothing by itself; the tick makes the new time known.
    clock += kMinute;
    ticker.tick();
    QCOMPARE(inputs.now(), kTen + kMinute);
    // At least one, because a single tick may reach the inputs by more than one route.
    QVERIFY(changed.size() >= 1);

    // Counted from here, so signals caused by the tick are not credited to the setting.
    const qsizetype before = changed.size();
    settings.setValue(Keys::menuBarAmbient, QStringLiteral("chores"));
    // No waiting, so the change must be relayed within setValue() itself.
    QVERIFY(changed.size() > before);
    QCOMPARE(inputs.ambientRaw(), QStringLiteral("chores"));
}

// Menus and the fallback icon are widgets, so unlike the label test this one needs a full
// application object.
QTEST_MAIN(TrayTest)
#include "tray_test.moc"
