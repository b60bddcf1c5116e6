#pragma once

// What pinnet-bar prints: the label Pinnet publishes on the session bus, as a line for a
// status bar. Pure functions, no bus.

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace pinnet::bar {

// The label as Pinnet publishes it (object /com/pinnet/app/Label, interface
// com.pinnet.app.Label).
struct BarState
{
    QString text;
    QString toolTip;
    QString mode; // loading, error, countdown, now, ambient, idle; "stopped" without Pinnet
    QString iconName;

    bool operator==(const BarState &) const = default;
};

// Pinnet is not running: nothing to show (a bar hides an empty module).
BarState stoppedState();

// `base` with the label properties found in `properties` (a GetAll reply or the changed
// properties of a PropertiesChanged signal); anything else, or a value that is not a
// string, leaves the field as it was.
BarState withProperties(BarState base, const QVariantMap &properties);

enum class Format {
    json,  // one JSON object a line: text, tooltip, class, alt (waybar's custom module)
    plain, // the text alone (polybar, i3blocks, KDE's and Xfce's command widgets)
};

std::optional<Format> formatFromName(const QString &name); // "json" or "plain"

// One line, ending in '\n'.
QByteArray line(const BarState &state, Format format);
QByteArray jsonLine(const BarState &state);
// Line breaks and other control characters become spaces, so a title cannot end the line,
// and "%{" is broken up, so a title cannot become a polybar formatting or action tag
// (an action tag runs a command on a click). No text is a single space: i3blocks reads an
// empty line as no update.
QByteArray plainLine(const BarState &state);

} // namespace pinnet::bar
