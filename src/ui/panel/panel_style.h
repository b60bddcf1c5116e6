#pragma once

// The panel's few meaningful colours and text sizes, all derived from the palette so they
// read on a light and on a dark theme: orange warns, green completes, dimmed text supports,
// the accent marks the next meeting.

#include <QColor>
#include <QFont>
#include <QPalette>

class QAbstractButton;
class QPainter;

namespace pinnet {

enum class Tone {
    primary,   // the palette's text
    secondary, // dimmed supporting text
    tertiary,  // the faintest marks (a chevron)
    warning,   // orange
    success,   // green
    accent,    // the palette's highlight
};

namespace PanelStyle {

// Whether the palette's window is dark (its text is lighter than its background).
bool isDark(const QPalette &palette);

QColor color(Tone tone, const QPalette &palette);
// The fill under a hovered row: the text colour at 7 %.
QColor hoverFill(const QPalette &palette);
// What a flat clickable line draws under its content: the hover fill while hovered or held
// down, the focus ring while it has the keyboard.
void paintRowBackground(QPainter &painter, const QAbstractButton &button, bool hovered);
// The faint fill of a count badge.
QColor badgeFill(const QPalette &palette);
// The hairlines between the panel's regions and around its window.
QColor divider(const QPalette &palette);

// Relative text sizes of the panel, from the widget's own font.
QFont scaled(const QFont &base, qreal factor);
QFont heading(const QFont &base);   // the header's title
QFont small(const QFont &base);     // supporting text
QFont verySmall(const QFont &base); // locations, badges
QFont semibold(const QFont &base);

} // namespace PanelStyle

} // namespace pinnet
