#pragma once

// Exports the actions of a QMenu as a com.canonical.dbusmenu menu (version 3), so a tray
// host can show our menu itself. The QMenu stays the one source of truth: adding, removing
// or changing its actions announces a new layout, and a "clicked" event triggers the action.

#include "dbus_types.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;

namespace pinnet {

// The exported object carries the D-Bus call context, so the adaptor can answer errors.
class DBusMenuExporter : public QObject, protected QDBusContext
{
    Q_OBJECT
    friend class DBusMenuAdaptor;

public:
    static constexpr int kRootId = 0;

    DBusMenuExporter(QMenu *menu, QDBusConnection connection, QString objectPath,
                     QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    QString objectPath() const { return m_path; }
    bool isExported() const { return m_exported; }
    uint revision() const { return m_revision; }

    // The protocol's view of the menu (used by the D-Bus side; public for tests and tools).
    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList &propertyNames,
                              bool *found = nullptr);
    std::optional<QVariantMap> properties(int id, const QStringList &propertyNames);
    // Runs an event on an item; false for an unknown id. "clicked" triggers the action
    // once control is back in the event loop, so the host's call is answered first.
    bool handleEvent(int id, const QString &eventId);

Q_SIGNALS:
    // Relayed to D-Bus by the adaptor.
    void layoutUpdated(uint revision, int parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int idFor(QAction *action);
    QAction *actionFor(int id) const;
    QVariantMap actionProperties(QAction *action) const;
    void scheduleLayoutUpdate();

    QPointer<QMenu> m_menu;
    QDBusConnection m_connection;
    QString m_path;
    bool m_exported = false;
    uint m_revision = 1;
    int m_nextId = 1;
    QHash<QAction *, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    QTimer m_layoutTimer;
};

// dbusmenu's label syntax: "_" marks the mnemonic, "__" is a literal underscore.
QString dbusMenuLabel(const QString &qtText);

} // namespace pinnet
