/*
 * Maps each ambient choice to a fixed identifier and a readable label, and an identifier back to
 * its choice.
 */
#include "menu_bar_ambient.h"

namespace pinnet {

QString rawValue(MenuBarAmbient ambient)
{
    switch (ambient) {
    case MenuBarAmbient::habits:
        return QStringLiteral("habits");
    case MenuBarAmbient::focus:
        return QStringLiteral("focus");
    case MenuBarAmbient::chores:
        return QStringLiteral("chores");
    case MenuBarAmbient::none:
        return QStringLiteral("none");
    }
    // Reached only by a value outside the enum; with no default label, compilers can warn about an
    // unhandled enumerator.
    return {};
}

QString displayLabel(MenuBarAmbient ambient)
{
    switch (ambient) {
    case MenuBarAmbient::habits:
        return QStringLiteral("Habit progress");
    case MenuBarAmbient::focus:
        return QStringLiteral("Focus %");
    case MenuBarAmbient::chores:
        return QStringLiteral("Chores due");
    case MenuBarAmbient::none:
        return QStringLiteral("Nothing");
    }
    return {};
}

std::optional<MenuBarAmbient> menuBarAmbientFromRawValue(const QString &raw)
{
    // Searches through rawValue, so both directions share one spelling. A new enumerator must also
    // join kMenuBarAmbientAllCases, or its text yields nullopt here.
    for (MenuBarAmbient ambient : kMenuBarAmbientAllCases) {
        if (rawValue(ambient) == raw) return ambient;
    }
    return std::nullopt;
}

} // namespace pinnet
