#pragma once

// Which windowing platform the program asks Qt for. A Wayland client cannot place its own
// window, so the panel would open wherever the compositor likes (mostly the middle of the
// screen). Where XWayland runs and the compositor honours an X11 window's position (GNOME's
// and KDE's), the program runs through XWayland so the panel opens next to the tray; on
// other compositors (sway and its kin centre X11 windows just the same) it stays native and
// crisp. A platform the user chose (QT_QPA_PLATFORM) is always kept.

#include <QByteArray>
#include <QProcessEnvironment>

namespace pinnet {

// "xcb", or empty for Qt's own choice.
QByteArray preferredPlatform(const QProcessEnvironment &environment);

} // namespace pinnet
