/*
 * Returns "xcb" when QT_QPA_PLATFORM is empty, WAYLAND_DISPLAY and DISPLAY both hold something,
 * and a desktop entry matches; otherwise the result is empty.
 */
#include "window_platform.h"

namespace pinnet {

QByteArray preferredPlatform(const QProcessEnvironment &environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) return {};
    if (environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) return {};
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty()) return {}; // no XWayland
    // XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
    const QStringList desktops =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    for (const QString &desktop : desktops) {
        // Whole entries are compared, ignoring case, so "ubuntu:GNOME" matches on its second
        // entry.
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return QByteArrayLiteral("xcb");
    }
    return {};
}

} // namespace pinnet
