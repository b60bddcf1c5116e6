#include "login_item_service.h"

#include "desktop_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pinnet {

LoginItemResult LoginItemService::setEnabled(bool enabled)
{
    const LoginItemStatus now = status();
    if (enabled) {
        if (now == LoginItemStatus::enabled) return LoginItemResult::success();
        return registerItem();
    }
    if (now == LoginItemStatus::notRegistered) return LoginItemResult::success();
    return unregisterItem();
}

XdgAutostartLoginItem::XdgAutostartLoginItem() : XdgAutostartLoginItem(Options{}) {}

XdgAutostartLoginItem::XdgAutostartLoginItem(Options options)
    : m_folder(options.folder.isEmpty() ? defaultFolder() : std::move(options.folder)),
      m_executable(options.executable.isEmpty() ? QCoreApplication::applicationFilePath()
                                                : std::move(options.executable))
{
}

QString XdgAutostartLoginItem::defaultFolder()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, or ~/.config when it is unset.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_folder + QStringLiteral("/pinnet.desktop");
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    QFile file(entryPath());
    if (!file.exists()) return LoginItemStatus::notRegistered;
    // Present but unreadable (a folder of that name, no read access): nothing will start.
    if (!file.open(QIODevice::ReadOnly)) return LoginItemStatus::notFound;
    const QHash<QString, QString> keys = DesktopEntry::readMainGroup(file.readAll());

    // A missing program comes first: turning the toggle off and on rewrites the entry, which
    // also clears a switch-off, so that hint is the one that helps in both cases.
    const std::optional<QStringList> exec =
        DesktopEntry::parseExec(DesktopEntry::unescapeValue(keys.value(QStringLiteral("Exec"))));
    if (!exec || exec->isEmpty() || !DesktopEntry::programExists(exec->constFirst()))
        return LoginItemStatus::notFound;

    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return LoginItemStatus::requiresApproval;
    return LoginItemStatus::enabled;
}

QByteArray XdgAutostartLoginItem::entryContents() const
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Pinnet\n"
                                  "Comment=Your day at a glance, in the system tray\n"
                                  "Icon=pinnet\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n");
    text += QStringLiteral("Exec=") + DesktopEntry::execValue({m_executable}) + QLatin1Char('\n');
    return text.toUtf8();
}

LoginItemResult XdgAutostartLoginItem::registerItem()
{
    if (!QDir().mkpath(m_folder)) {
        return LoginItemResult::failure(
            QStringLiteral("Could not create the folder %1 for the login entry.")
                .arg(QDir::toNativeSeparators(m_folder)));
    }
    // Written whole and renamed into place: a desktop reading the folder at login never sees
    // half an entry, and an entry the desktop turned off is replaced by one that is on.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entryContents()) < 0 || !file.commit()) {
        return LoginItemResult::failure(
            QStringLiteral("Could not write the login entry %1: %2.")
                .arg(QDir::toNativeSeparators(entryPath()), file.errorString()));
    }
    return LoginItemResult::success();
}

LoginItemResult XdgAutostartLoginItem::unregisterItem()
{
    QFile file(entryPath());
    if (!file.exists() || file.remove()) return LoginItemResult::success();
    return LoginItemResult::failure(
        QStringLiteral("Could not remove the login entry %1: %2.")
            .arg(QDir::toNativeSeparators(entryPath()), file.errorString()));
}

} // namespace pinnet
