/*
 * Turns a click in device pixels into the panel's top-left corner in toolkit pixels. The screen
 * containing the click converts it, and the result is clamped to that screen's available area;
 * without a match the primary screen's corner is used.
 */
#include "panel_placement.h"

#include <algorithm>

namespace pinnet {

namespace {

// Toolkit screens keep their native top-left and scale their size.
QRect nativeRect(const ScreenArea &screen)
{
    return {screen.geometry.topLeft(), (QSizeF(screen.geometry.size()) * screen.ratio).toSize()};
}

// In an area from 0 to 1000, a length of 300 starting at 900 moves back to 700.
int clampInto(int start, int length, int areaStart, int areaLength)
{
    // Too big for the area: its start edge stays visible.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

QPoint clampedTo(QPoint topLeft, QSize panel, const QRect &area)
{
    return {clampInto(topLeft.x(), panel.width(), area.x(), area.width()),
            clampInto(topLeft.y(), panel.height(), area.y(), area.height())};
}

} // namespace

QPoint panelPosition(const QList<ScreenArea> &screens, qsizetype primary,
                     std::optional<QPoint> click, QSize panel)
{
    if (screens.isEmpty()) return {};
    if (click) {
        for (const ScreenArea &screen : screens) {
            const QRect native = nativeRect(screen);
            if (!native.contains(*click)) continue;
            // At ratio 2 on a screen with origin (1920, 0), a click at (2120, 100) becomes the
            // toolkit point (2020, 50).
            const QPointF offset = QPointF(*click - native.topLeft()) / screen.ratio;
            const QPoint at = screen.geometry.topLeft() + offset.toPoint();
            const bool lowerHalf = at.y() >= screen.geometry.y() + screen.geometry.height() / 2;
            const QPoint topLeft(at.x() - panel.width() / 2,
                                 lowerHalf ? at.y() - panel.height() : at.y());
            return clampedTo(topLeft, panel, screen.available);
        }
    }
    // The clamp turns a primary of -1, an index not found, into the first screen.
    const QRect area = screens.at(std::clamp<qsizetype>(primary, 0, screens.size() - 1)).available;
    return clampedTo({area.x() + area.width() - panel.width(), area.y()}, panel, area);
}

} // namespace pinnet
