/*
 * Publishes a flat QMenu over D-Bus as com.canonical.dbusmenu, so that a tray host can draw it and
 * report clicks. The adaptor holds the wire interface and turns unknown ids into error replies,
 * while the exporter owns the mapping between actions and ids and reads the menu afresh for each
 * request. Ids are first handed out by layout(), so a client has to fetch the layout before it can
 * name an item. In the other direction, action events on the menu start a timer that raises the
 * revision and announces a new layout, and clicks are queued to trigger the QAction.
 */
#include "dbus_menu.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QMenu>

namespace pinnet {

namespace {

const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

} // namespace

// Translates Qt's mnemonic marker "&" into the protocol's "_". A literal underscore is doubled so
// that it is not taken for a marker: "&Open file_1" becomes "_Open file__1", and "A && B" becomes
// "A & B". A lone "&" at the end marks no letter and is dropped.
QString dbusMenuLabel(const QString &qtText)
{
    QString out;
    out.reserve(qtText.size());
    for (qsizetype i = 0; i < qtText.size(); ++i) {
        const QChar c = qtText.at(i);
        if (c == QLatin1Char('_')) {
            out += QStringLiteral("__");
        } else if (c == QLatin1Char('&')) {
            if (i + 1 < qtText.size() && qtText.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                // Steps over the second "&" of the pair, which would otherwise be read as a marker
                // for the character after it.
                ++i;
            } else if (i + 1 < qtText.size()) {
                out += QLatin1Char('_');
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The D-Bus face of the exporter, which is its parent and owns it. Error replies go through the
// exporter because it carries the context of the current call. Once one is sent, QtDBus ignores
// the slot's return value and output arguments, so what is returned after it is only a filler.
class DBusMenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.canonical.dbusmenu\">\n"
                "    <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                "    <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                "    <method name=\"GetLayout\">\n"
                "      <arg name=\"parentId\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                "      <arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"GetGroupProperties\">\n"
                "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                "      <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                "      <arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"GetProperty\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Event\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"eventId\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"data\" type=\"v\" direction=\"in\"/>\n"
                "      <arg name=\"timestamp\" type=\"u\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"EventGroup\">\n"
                "      <arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>\n"
                "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"AboutToShow\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"needUpdate\" type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"AboutToShowGroup\">\n"
                "      <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                "      <arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>\n"
                "      <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <signal name=\"ItemsPropertiesUpdated\">\n"
                "      <arg name=\"updatedProps\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                "      <arg name=\"removedProps\" type=\"a(ias)\" direction=\"out\"/>\n"
                "    </signal>\n"
                "    <signal name=\"LayoutUpdated\">\n"
                "      <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                "      <arg name=\"parent\" type=\"i\" direction=\"out\"/>\n"
                "    </signal>\n"
                "    <signal name=\"ItemActivationRequested\">\n"
                "      <arg name=\"id\" type=\"i\" direction=\"out\"/>\n"
                "      <arg name=\"timestamp\" type=\"u\" direction=\"out\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenuExporter *exporter)
        : QDBusAbstractAdaptor(exporter), m_exporter(exporter)
    {
        // Signals of an adaptor go out on the bus, so relaying the exporter's signal is all it
        // takes to notify clients.
        connect(exporter, &DBusMenuExporter::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // QtDBus sends the return value as the first output, the revision, and the reference parameter
    // as the second, the layout. Their order must match the introspection text above.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   pinnet::DBusMenuLayoutItem &layout)
    {
        bool found = false;
        layout = m_exporter->layout(parentId, recursionDepth, propertyNames, &found);
        if (!found)
            m_exporter->sendErrorReply(kInvalidArgs,
                                       QStringLiteral("No menu item with id %1").arg(parentId));
        return m_exporter->revision();
    }

    // Ids that no longer exist are left out of the answer instead of failing the call, so the
    // result can be shorter than the request.
    pinnet::DBusMenuItemList GetGroupProperties(const QList<int> &ids,
                                                const QStringList &propertyNames)
    {
        DBusMenuItemList out;
        QList<int> wanted = ids;
        if (wanted.isEmpty()) {
            // No ids asks for every item.
            const DBusMenuLayoutItem root = m_exporter->layout(DBusMenuExporter::kRootId, -1, {});
            wanted.append(root.id);
            for (const DBusMenuLayoutItem &child : root.children)
                wanted.append(child.id);
        }
        for (int id : std::as_const(wanted)) {
            if (auto props = m_exporter->properties(id, propertyNames))
                out.append(DBusMenuItem{id, *props});
        }
        return out;
    }

    QDBusVariant GetProperty(int id, const QString &name)
    {
        // Asking with a one-name filter leaves a map of at most one entry. No map at all means an
        // unknown item, while a map without the name means the item lacks that property; the two
        // get different error texts.
        const auto props = m_exporter->properties(id, {name});
        if (!props) {
            m_exporter->sendErrorReply(kInvalidArgs,
                                       QStringLiteral("No menu item with id %1").arg(id));
            return QDBusVariant(QVariant(QString()));
        }
        if (!props->contains(name)) {
            m_exporter->sendErrorReply(
                kInvalidArgs, QStringLiteral("Menu item %1 has no property %2").arg(id).arg(name));
            return QDBusVariant(QVariant(QString()));
        }
        return QDBusVariant(props->value(name));
    }

    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp)
    {
        Q_UNUSED(data);
        Q_UNUSED(timestamp);
        if (!m_exporter->handleEvent(id, eventId))
            m_exporter->sendErrorReply(kInvalidArgs,
                                       QStringLiteral("No menu item with id %1").arg(id));
    }

    // Handles each event on its own and collects the ids that were unknown. With ids 5 (known) and
    // 99 (unknown), 5 is acted on and the reply is [99].
    QList<int> EventGroup(const pinnet::DBusMenuEventList &events)
    {
        QList<int> errors;
        for (const DBusMenuEvent &event : events) {
            if (!m_exporter->handleEvent(event.id, event.eventId)) errors.append(event.id);
        }
        // The call fails as a whole only when not one event found its item. The emptiness check
        // keeps an empty request, where 0 equals 0, from counting as such a failure.
        if (!events.isEmpty() && errors.size() == events.size())
            m_exporter->sendErrorReply(kInvalidArgs,
                                       QStringLiteral("None of the menu items exist"));
        return errors;
    }

    // The lookup serves only to test that the id exists. The answer is false because nothing is
    // rebuilt on opening; changes to the menu are announced through LayoutUpdated.
    bool AboutToShow(int id)
    {
        if (!m_exporter->properties(id, {}))
            m_exporter->sendErrorReply(kInvalidArgs,
                                       QStringLiteral("No menu item with id %1").arg(id));
        return false;
    }

    // Returns the items needing an update, which is none, and puts unknown ids into the second
    // output. Unlike EventGroup, it sends no error reply even if every id is unknown.
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        idErrors.clear();
        for (int id : ids) {
            if (!m_exporter->properties(id, {})) idErrors.append(id);
        }
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const pinnet::DBusMenuItemList &updatedProps,
                                const pinnet::DBusMenuItemKeysList &removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter *m_exporter;
};

DBusMenuExporter::DBusMenuExporter(QMenu *menu, QDBusConnection connection, QString objectPath,
                                   QObject *parent)
    : QObject(parent), m_menu(menu), m_connection(std::move(connection)),
      m_path(std::move(objectPath))
{
    registerTrayDBusTypes();
    // Owned by this object through its parent. It has to exist before registerObject below, which
    // exports the adaptors it finds.
    new DBusMenuAdaptor(this);

    // Several changes in one go (a rebuilt menu) make one announcement.
    m_layoutTimer.setSingleShot(true);
    // An interval of zero fires once control is back in the event loop, after the code changing
    // the menu has finished its run of changes.
    m_layoutTimer.setInterval(0);
    connect(&m_layoutTimer, &QTimer::timeout, this, [this] {
        // Raised before the signal, so a client that answers it with GetLayout gets the same
        // number back.
        ++m_revision;
        Q_EMIT layoutUpdated(m_revision, kRootId);
    });

    if (m_menu) m_menu->installEventFilter(this);
    // False when the registration fails, for example because the path is already taken. The
    // destructor checks it so as not to unregister an object that is not ours.
    m_exported = m_connection.registerObject(m_path, this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter()
{
    if (m_exported) m_connection.unregisterObject(m_path);
    if (m_menu) m_menu->removeEventFilter(this);
}

// Returns the action's id, assigning the next free one on first sight. An action keeps its id for
// as long as it lives, and the counter only moves forward, so a client holding an old id does not
// reach a newer action by it.
int DBusMenuExporter::idFor(QAction *action)
{
    auto it = m_ids.constFind(action);
    if (it != m_ids.constEnd()) return *it;
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // By the time this signal arrives the QAction part is already gone, so the pointer serves only
    // as a key. Without the removal, a new action allocated at the same address would inherit the
    // old id.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        m_ids.remove(action);
        m_actions.remove(id);
    });
    return id;
}

// Finds an action only while it is still in the menu: one that was taken out but not deleted keeps
// its id, yet counts as unknown here. The root has no action, so callers deal with its id first.
QAction *DBusMenuExporter::actionFor(int id) const
{
    QAction *action = m_actions.value(id);
    if (!action || !m_menu || !m_menu->actions().contains(action)) return nullptr;
    return action;
}

// Lists only what differs from the protocol's defaults, so an enabled, visible "&Quit" gives just
// label "_Quit". A disabled, checked item in an exclusive group adds enabled false, toggle-type
// "radio" and toggle-state 1. A separator carries its type and, if hidden, visible false.
QVariantMap DBusMenuExporter::actionProperties(QAction *action) const
{
    QVariantMap props;
    if (action->isSeparator()) {
        props.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        props.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
        if (!action->isEnabled()) props.insert(QStringLiteral("enabled"), false);
        // Only an icon that has a theme name can be sent this way; for one made from a pixmap the
        // name is empty and the property is left out.
        const QString iconName = action->icon().name();
        if (!iconName.isEmpty()) props.insert(QStringLiteral("icon-name"), iconName);
        if (action->isCheckable()) {
            props.insert(QStringLiteral("toggle-type"),
                         action->actionGroup() && action->actionGroup()->isExclusive()
                             ? QStringLiteral("radio")
                             : QStringLiteral("checkmark"));
            props.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
        }
    }
    if (!action->isVisible()) props.insert(QStringLiteral("visible"), false);
    return props;
}

// Keeps the named properties; an empty list of names means all of them. Erasing yields the next
// position, so the iterator is advanced by hand only when an entry stays.
static QVariantMap filtered(QVariantMap props, const QStringList &names)
{
    if (names.isEmpty()) return props;
    for (auto it = props.begin(); it != props.end();) {
        if (names.contains(it.key()))
            ++it;
        else
            it = props.erase(it);
    }
    return props;
}

// No value means that the item does not exist, whereas an empty map is a known item with none of
// the requested properties. The root is answered without looking at the menu.
std::optional<QVariantMap> DBusMenuExporter::properties(int id, const QStringList &propertyNames)
{
    if (id == kRootId)
        return filtered({{QStringLiteral("children-display"), QStringLiteral("submenu")}},
                        propertyNames);
    QAction *action = actionFor(id);
    if (!action) return std::nullopt;
    return filtered(actionProperties(action), propertyNames);
}

// For an unknown id the result holds just that id, and found, which may be null, is set to false.
// Depth 0 gives the item alone; with a flat menu, 1 and -1 both give the root with all its
// actions.
DBusMenuLayoutItem DBusMenuExporter::layout(int parentId, int depth,
                                            const QStringList &propertyNames, bool *found)
{
    DBusMenuLayoutItem item;
    item.id = parentId;
    const auto props = properties(parentId, propertyNames);
    if (found) *found = props.has_value();
    if (!props) return item;
    item.properties = *props;
    // Our menu is flat: only the root has children.
    if (parentId == kRootId && depth != 0 && m_menu) {
        const QList<QAction *> actions = m_menu->actions();
        for (QAction *action : actions) {
            DBusMenuLayoutItem child;
            child.id = idFor(action);
            child.properties = filtered(actionProperties(action), propertyNames);
            item.children.append(child);
        }
    }
    return item;
}

// The result tells whether the item exists, not whether anything happened: a click on a disabled
// item or a separator, or an event other than "clicked", is ignored and still returns true.
bool DBusMenuExporter::handleEvent(int id, const QString &eventId)
{
    if (id == kRootId) return true; // "opened" / "closed" of the menu itself
    QAction *action = actionFor(id);
    if (!action) return false;
    if (eventId == QLatin1String("clicked") && action->isEnabled() && !action->isSeparator()) {
        QPointer<QAction> guard(action);
        // Queued so that the D-Bus call is answered before the action runs, which may take long or
        // open a dialog. The action can be deleted in between, hence the guarded pointer; with
        // this object as context, the call is dropped if the exporter goes first.
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard) guard->trigger();
            },
            Qt::QueuedConnection);
    }
    return true;
}

// Only watches: the event is passed on, so the menu handles it as usual. ActionChanged covers
// edits to an existing item, such as its text or its checked state.
bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu) {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            scheduleLayoutUpdate();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// A change that comes while an announcement is pending needs no second one, since the layout is
// read from the menu only when a client asks for it.
void DBusMenuExporter::scheduleLayoutUpdate()
{
    if (!m_layoutTimer.isActive()) m_layoutTimer.start();
}

} // namespace pinnet

#include "dbus_menu.moc"
