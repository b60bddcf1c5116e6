/*
 * Puts the tray item on the session bus, gets it listed by the watcher and shows a QSystemTrayIcon
 * when that fails. The constructor exports the object, then asks for a bus name; the reply to that
 * request starts the first registration. The setters store what is shown, refresh the fallback and
 * announce the change, while the adaptor reads the stored values for hosts and relays the signals.
 * A generation counter ties each answer and retry to the latest registration. Replies and retries
 * arrive through the event loop, so one must be running.
 */
#include "status_notifier_item.h"

#include "dbus_menu.h"
#include "icons.h"
#include "tabular_figures.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <atomic>

namespace pinnet {

namespace {

const QString kInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kTitle = QStringLiteral("Pinnet");

QString nextServiceName()
{
    // The counter only goes up, so a name isn't reused within the process: with pid 4321 the
    // second item is "org.kde.StatusNotifierItem-4321-2", even if the first is gone.
    static std::atomic<int> counter{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

} // namespace

// The bus-facing side of the item; it holds no values of its own beyond constants. The
// introspection text is what hosts are told, while the Q_PROPERTY lines, slots and signals are
// what QtDBus serves, so a change to a name or type has to be made in both.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                "    <property name=\"XAyatanaLabel\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\"/>\n"
                "    <method name=\"Activate\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"SecondaryActivate\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"ContextMenu\">\n"
                "      <arg name=\"x\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"y\" type=\"i\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"Scroll\">\n"
                "      <arg name=\"delta\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"orientation\" type=\"s\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <signal name=\"NewTitle\"/>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewAttentionIcon\"/>\n"
                "    <signal name=\"NewOverlayIcon\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"NewStatus\">\n"
                "      <arg name=\"status\" type=\"s\"/>\n"
                "    </signal>\n"
                "    <signal name=\"XAyatanaNewLabel\">\n"
                "      <arg name=\"label\" type=\"s\"/>\n"
                "      <arg name=\"guide\" type=\"s\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(pinnet::DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(pinnet::DBusImageList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(pinnet::DBusImageList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(pinnet::DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item)
        : QDBusAbstractAdaptor(item), m_item(item)
    {
        // Signal to signal: QtDBus sends out what the adaptor emits. The title, attention icon and
        // overlay icon are constant, so their signals have no source to connect.
        connect(item, &StatusNotifierItem::newIcon, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::newToolTip, this,
                &StatusNotifierItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::newStatus, this, &StatusNotifierItemAdaptor::NewStatus);
        connect(item, &StatusNotifierItem::newLabel, this,
                &StatusNotifierItemAdaptor::XAyatanaNewLabel);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("pinnet"); }
    QString title() const { return kTitle; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // False tells hosts that a primary click should call Activate instead of opening the menu.
    bool itemIsMenu() const { return false; }
    QString iconName() const { return m_item->iconName(); }
    DBusImageList iconPixmap() const { return m_item->iconPixmaps(); }
    // The item has no overlay or attention icon, so all those properties share these two empty
    // getters.
    QString none() const { return {}; }
    DBusImageList noPixmaps() const { return {}; }
    QString iconThemePath() const { return m_item->iconThemePath(); }
    QDBusObjectPath menu() const
    {
        // The same path the menu exporter was created with; hosts look for the dbusmenu object
        // there.
        return QDBusObjectPath(QString::fromLatin1(StatusNotifierItem::kMenuPath));
    }
    DBusToolTip toolTip() const { return m_item->toolTip(); }
    QString label() const { return m_item->label(); }
    QString labelGuide() const { return m_item->labelGuide(); }

public Q_SLOTS:
    void Activate(int x, int y) { m_item->activate(QPoint(x, y)); }
    // Does the same as a primary click, matching how the fallback icon treats a middle click.
    void SecondaryActivate(int x, int y) { m_item->activate(QPoint(x, y)); }
    void ContextMenu(int x, int y) { m_item->showContextMenu(QPoint(x, y)); }
    void Scroll(int delta, const QString &orientation)
    {
        // The slot exists so that a host's call gets a normal reply and not an unknown-method
        // error.
        Q_UNUSED(delta);
        Q_UNUSED(orientation);
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void XAyatanaNewLabel(const QString &label, const QString &guide);

private:
    // Not owned. The item is this adaptor's QObject parent and deletes it, so the pointer outlasts
    // its use.
    StatusNotifierItem *m_item;
};

StatusNotifierItem::StatusNotifierItem(QMenu *menu, QObject *parent)
    : StatusNotifierItem(menu, Options{}, parent)
{
}

// Members are initialised in the order the class declares them: m_symbol has to stay declared
// before m_pixmaps, which is rendered from its default here.
StatusNotifierItem::StatusNotifierItem(QMenu *menu, Options options, QObject *parent)
    : QObject(parent), m_menu(menu), m_options(std::move(options)),
      m_connection(QDBusConnection::sessionBus()), m_serviceName(nextServiceName()),
      m_pixmaps(renderPixmaps(m_symbol)), m_iconThemePath(Icons::themeSearchPath())
{
    // Has to come before the object is exported, as QtDBus can't marshal the image list and tool
    // tip types until they are registered.
    registerTrayDBusTypes();

    // On this path m_exported and m_nameRequested stay false, so the setters emit nothing to the
    // bus, and menuExporter() returns null.
    if (!m_connection.isConnected()) {
        // No session bus: nothing can host an item, but a legacy tray may still exist.
        setFallbackVisible(true);
        return;
    }

    // Exported ahead of the item, so a host that follows the Menu property finds the menu already
    // there.
    m_menuExporter =
        std::make_unique<DBusMenuExporter>(menu, m_connection, QString::fromLatin1(kMenuPath));
    new StatusNotifierItemAdaptor(this);
    // ExportAdaptors publishes the adaptor's interface and leaves the item's own Qt signals off
    // the bus. The adaptor is created first so that the interface is there as soon as the path is.
    // If the path is already taken this returns false, and registerWithWatcher() then does
    // nothing.
    m_exported = m_connection.registerObject(QString::fromLatin1(kObjectPath), this,
                                             QDBusConnection::ExportAdaptors);

    // Reports later changes of owner only. A watcher that is already running is reached by the
    // registration that follows the name reply.
    m_watcher = new QDBusServiceWatcher(m_options.watcherService, m_connection,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierItem::onWatcherOwnerChanged);

    // Ask for our well-known name without waiting; the watcher is told once it is ours
    // (or, failing that, our unique name is registered instead).
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // With this flag a taken name is refused at once. Otherwise the bus could queue us and hand
    // the name over later, while m_ownsServiceName still said false.
    constexpr uint kDoNotQueue = 4;
    // The flags must be a uint: RequestName takes a string and an unsigned integer, and a plain
    // int would give the message the wrong signature.
    request << m_serviceName << kDoNotQueue;
    // Being a child of the item, the pending call goes away with it, so a late reply can't run the
    // lambda on a destroyed item.
    auto *pending = new QDBusPendingCallWatcher(m_connection.asyncCall(request), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusMessage reply = pending->reply();
        constexpr uint kPrimaryOwner = 1;
        // An error, an empty reply or any other result code means the name isn't ours, and the
        // unique name is used instead.
        m_ownsServiceName = reply.type() == QDBusMessage::ReplyMessage &&
                            !reply.arguments().isEmpty() &&
                            reply.arguments().constFirst().toUInt() == kPrimaryOwner;
        // Set even when the name was refused, since it means "answered", not "granted". It has to
        // precede registerWithWatcher(), which returns early without it.
        m_nameRequested = true;
        registerWithWatcher();
    });
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Done first, so that no host call reaches an item whose members are being destroyed.
    if (m_exported) m_connection.unregisterObject(QString::fromLatin1(kObjectPath));
    // The session bus connection is shared and outlives this item, so the name wouldn't lapse by
    // itself. NoBlock sends the release without waiting for an answer.
    if (m_ownsServiceName) {
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << m_serviceName;
        m_connection.call(release, QDBus::NoBlock);
    }
}

QString StatusNotifierItem::uniqueName() const
{
    return m_connection.isConnected() ? m_connection.baseService() : QString();
}

QString StatusNotifierItem::iconName() const
{
    return Icons::themeIconName(m_symbol);
}

QColor StatusNotifierItem::pixmapColor()
{
    return Icons::trayPixmapColor();
}

// Draws the symbol anew at each size. The result is kept in m_pixmaps, so a host reading
// IconPixmap costs no rendering.
DBusImageList StatusNotifierItem::renderPixmaps(const QString &symbolName)
{
    DBusImageList out;
    for (int size : kPixmapSizes)
        out.append(DBusImage::fromImage(Icons::image(symbolName, size, pixmapColor())));
    return out;
}

// Escaping comes before the line breaks are replaced, or the tags would be escaped too: "A<B" and
// "Next" on two lines become "A&lt;B<br/>Next". The pixmap list stays empty because the icon is
// given by name.
DBusToolTip StatusNotifierItem::toolTip() const
{
    // Hosts read the body as a subset of HTML: a meeting title is text, not markup, and a
    // line break has to be a tag.
    return DBusToolTip{
        iconName(),
        {},
        kTitle,
        m_toolTipBody.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"))};
}

void StatusNotifierItem::setIconSymbol(const QString &symbolName)
{
    if (symbolName == m_symbol) return;
    m_symbol = symbolName;
    // Rendered before the signal goes out: NewIcon carries no data, so hosts answer it by reading
    // the properties back.
    m_pixmaps = renderPixmaps(m_symbol);
    // Comes before the check below because the fallback can be showing without any bus name, or
    // without a bus at all.
    updateFallback();
    if (!m_nameRequested)
        return; // no host can know us yet; it reads the properties when it learns of us
    Q_EMIT newIcon();
    Q_EMIT newToolTip(); // the tool tip names the icon too
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    // The fallback isn't updated here, as a QSystemTrayIcon has no text beside it. Unlike the icon
    // signal, this one carries the new values itself.
    if (label == m_label && guide == m_guide) return;
    m_label = label;
    m_guide = guide;
    if (m_nameRequested) Q_EMIT newLabel(m_label, m_guide);
}

void StatusNotifierItem::setToolTipBody(const QString &body)
{
    // The body is stored as plain text; toolTip() and updateFallback() each escape it for their
    // own markup.
    if (body == m_toolTipBody) return;
    m_toolTipBody = body;
    updateFallback();
    if (m_nameRequested) Q_EMIT newToolTip();
}

void StatusNotifierItem::activate(const QPoint &at)
{
    // Only passes the request on; whoever is connected decides what opens.
    Q_EMIT activateRequested(at);
}

void StatusNotifierItem::showContextMenu(const QPoint &at)
{
    // The QPointer turns null if the menu is deleted early. popup() returns at once, so the host's
    // call isn't held up until the menu closes.
    if (m_menu) m_menu->popup(at);
}

// Started by the name reply, by a new watcher owner and by the retry timer. These may overlap, as
// each call makes the answers to earlier ones stale.
void StatusNotifierItem::registerWithWatcher(int attempt)
{
    // A watcher can appear before the name reply does. Nothing is lost by returning then, because
    // the reply calls this again.
    if (!m_exported || !m_nameRequested) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_options.watcherService, kWatcherPath, kWatcherInterface,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << (m_ownsServiceName ? m_serviceName : m_connection.baseService());
    // Only the answer to the latest attempt counts; the watcher may come and go meanwhile.
    const quint64 generation = ++m_registerGeneration;
    auto *pending = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, generation, attempt] {
                pending->deleteLater();
                // A stale answer changes no state and starts no retry; its pending call has
                // already been marked for deletion above.
                if (generation != m_registerGeneration) return;
                if (pending->isError()) {
                    // With no watcher at all there is nothing to wait for: it is seen coming.
                    const bool final = attempt + 1 >= kRegisterAttempts ||
                                       pending->error().type() == QDBusError::ServiceUnknown;
                    Q_EMIT registrationRefused(pending->error().name(), final);
                    if (!final) {
                        // The wait doubles with each attempt: by default 250, 500, 1000, 2000 and
                        // 4000 ms after attempts 0 to 4, about 7.75 seconds in all. Attempt 5 is
                        // final.
                        QTimer::singleShot(m_options.retryDelay * (1 << attempt), this,
                                           [this, generation, attempt] {
                                               // Checked again when the timer fires, since a change
                                               // of watcher during the wait begins its own series
                                               // or ends this one.
                                               if (generation == m_registerGeneration)
                                                   registerWithWatcher(attempt + 1);
                                           });
                        return;
                    }
                    m_registered = false;
                    setFallbackVisible(true);
                    return;
                }
                // The fallback is hidden only now that the watcher has accepted, so the two icons
                // change over without a gap.
                m_registered = true;
                setFallbackVisible(false);
                Q_EMIT registeredWithWatcher();
            });
}

// A new owner knows nothing of us, so registration starts over at attempt 0. An empty owner means
// the watcher has gone; raising the generation then also disarms a retry timer still waiting.
void StatusNotifierItem::onWatcherOwnerChanged(const QString &, const QString &,
                                               const QString &newOwner)
{
    if (!newOwner.isEmpty()) {
        registerWithWatcher();
        return;
    }
    ++m_registerGeneration; // an answer still on its way is stale now
    m_registered = false;
    setFallbackVisible(true);
    Q_EMIT watcherLost();
}

void StatusNotifierItem::setFallbackVisible(bool visible)
{
    // With the option off m_fallback is never created, and updateFallback() returns at its null
    // check.
    if (!m_options.fallback) return;
    if (!visible) {
        if (m_fallback) m_fallback->hide();
        return;
    }
    // Built on first need and then only hidden, so the menu and the connection are set up once.
    if (!m_fallback) {
        m_fallback = std::make_unique<QSystemTrayIcon>();
        if (m_menu) m_fallback->setContextMenu(m_menu);
        connect(m_fallback.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // The Context reason is left out because the tray icon opens its context menu
                    // itself. The signal has no position, so the cursor's is used.
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick ||
                        reason == QSystemTrayIcon::MiddleClick)
                        activate(QCursor::pos());
                });
    }
    // Filled before show(), as a tray icon needs an icon set to be visible.
    updateFallback();
    m_fallback->show();
}

void StatusNotifierItem::updateFallback()
{
    // A hidden fallback is refreshed as well, so it is current whenever it returns.
    if (!m_fallback) return;
    m_fallback->setIcon(Icons::icon(m_symbol, pixmapColor()));
    QString tip = QStringLiteral("<b>") + kTitle + QStringLiteral("</b>");
    // An empty body leaves the title alone, with no trailing break. tabularFiguresHtml() escapes
    // the text first, so the tags added here survive.
    if (!m_toolTipBody.isEmpty())
        tip += QStringLiteral("<br/>") + tabularFiguresHtml(m_toolTipBody, QToolTip::font())
                                             .replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    m_fallback->setToolTip(tip);
}

} // namespace pinnet

#include "status_notifier_item.moc"
