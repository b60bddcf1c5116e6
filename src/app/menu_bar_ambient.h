#pragma once

// The ambient summary the tray shows when no meeting is near. It lives here, below the tray
// and the settings window, because both read it: the tray to draw it, the window to offer it.

#include <QString>
#include <array>
#include <optional>

namespace pinnet {

enum class MenuBarAmbient { habits, focus, chores, none };

// In the order the settings window lists them.
inline constexpr std::array<MenuBarAmbient, 4> kMenuBarAmbientAllCases = {
    MenuBarAmbient::habits, MenuBarAmbient::focus, MenuBarAmbient::chores, MenuBarAmbient::none};

QString rawValue(MenuBarAmbient ambient); // "habits", "focus", "chores", "none"; also its identity
QString
displayLabel(MenuBarAmbient ambient); // "Habit progress", "Focus %", "Chores due", "Nothing"
// Exactly one of the four raw values (case-sensitive), else nothing.
std::optional<MenuBarAmbient> menuBarAmbientFromRawValue(const QString &raw);

} // namespace pinnet
