#pragma once

// Our tray item: an org.kde.StatusNotifierItem of our own on the session bus, registered with
// the StatusNotifierWatcher (again whenever the watcher reappears), with the icon named in
// our hicolor theme, a light pixmap fallback, the label text for hosts that draw one
// (XAyatanaLabel) and a com.canonical.dbusmenu menu. With no watcher on the bus it shows a
// QSystemTrayIcon with the same icon, tool tip and menu instead.

#include "dbus_types.h"

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <array>
#include <chrono>
#include <memory>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

namespace pinnet {

class DBusMenuExporter;

class StatusNotifierItem : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kObjectPath = "/StatusNotifierItem";
    static constexpr const char *kMenuPath = "/MenuBar";
    // The pixmap sizes sent in IconPixmap; hosts pick the nearest.
    static constexpr std::array<int, 5> kPixmapSizes = {16, 22, 24, 32, 48};

    struct Options
    {
        QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
        // Show a QSystemTrayIcon while no watcher is on the bus.
        bool fallback = true;
        // A watcher may own its name a moment before it answers (UnknownObject): a refused
        // registration is tried again after this, doubling, up to kRegisterAttempts in all,
        // the legacy icon standing in only once the last one failed.
        std::chrono::milliseconds retryDelay{250};
    };
    static constexpr int kRegisterAttempts = 6;

    // `menu` (kept by the caller, outliving this item) is exported over dbusmenu and shown on
    // ContextMenu and by the fallback icon.
    explicit StatusNotifierItem(QMenu *menu, QObject *parent = nullptr);
    StatusNotifierItem(QMenu *menu, Options options, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // "org.kde.StatusNotifierItem-<pid>-<n>", n counting the items of this process from 1.
    QString serviceName() const { return m_serviceName; }
    // The unique name of our bus connection, for hosts that list items by it.
    QString uniqueName() const;
    bool isExported() const { return m_exported; }
    bool isRegisteredWithWatcher() const { return m_registered; }
    QSystemTrayIcon *fallbackIcon() const { return m_fallback.get(); }
    DBusMenuExporter *menuExporter() const { return m_menuExporter.get(); }

    // What the item shows. Each announces a change on the bus only when its value changed.
    void setIconSymbol(const QString &symbolName);
    void setLabel(const QString &label, const QString &guide);
    void setToolTipBody(const QString &body);

    QString iconSymbol() const { return m_symbol; }
    QString iconName() const;
    QString iconThemePath() const { return m_iconThemePath; }
    const DBusImageList &iconPixmaps() const { return m_pixmaps; }
    QString label() const { return m_label; }
    QString labelGuide() const { return m_guide; }
    DBusToolTip toolTip() const;

    // The colour of the pixmaps: light, as most panels are dark.
    static QColor pixmapColor();
    // The symbol rendered as IconPixmap sends it: one image per kPixmapSizes entry.
    static DBusImageList renderPixmaps(const QString &symbolName);

    // Host requests, as the D-Bus methods deliver them.
    void activate(const QPoint &at);
    void showContextMenu(const QPoint &at);

Q_SIGNALS:
    void activateRequested(QPoint at);
    void registeredWithWatcher();
    // The watcher answered the registration with an error; `final` once no retry follows.
    void registrationRefused(const QString &error, bool final);
    void watcherLost();

    // Relayed to the bus by the adaptor.
    void newIcon();
    void newToolTip();
    void newStatus(const QString &status);
    void newLabel(const QString &label, const QString &guide);

private:
    void registerWithWatcher(int attempt = 0);
    void onWatcherOwnerChanged(const QString &name, const QString &oldOwner,
                               const QString &newOwner);
    void setFallbackVisible(bool visible);
    void updateFallback();

    QPointer<QMenu> m_menu;
    Options m_options;
    QDBusConnection m_connection;
    QString m_serviceName;
    bool m_nameRequested = false;
    bool m_ownsServiceName = false;
    bool m_exported = false;
    bool m_registered = false;
    quint64 m_registerGeneration = 0;

    QString m_symbol = QStringLiteral("calendar");
    DBusImageList m_pixmaps;
    QString m_iconThemePath;
    QString m_label;
    QString m_guide;
    QString m_toolTipBody;

    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    QDBusServiceWatcher *m_watcher = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_fallback;
};

} // namespace pinnet
