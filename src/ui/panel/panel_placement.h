#pragma once

// Where the panel goes: next to the tray item that was clicked, inside that screen's usable
// area; at the top-right of the primary screen when the click point is of no use.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace pinnet {

struct ScreenArea
{
    QRect geometry;  // in the toolkit's (device-independent) pixels
    QRect available; // the part not taken by panels and docks
    qreal ratio = 1; // device pixels per toolkit pixel
};

// Tray hosts send the click in device pixels (root-window coordinates); a point outside
// every screen (waybar sends one relative to its own bar on other outputs) or none at all
// falls back to the primary screen's top-right corner. Below the point, or above it when the
// point lies in the lower half of its screen (a bottom panel), centred on it horizontally.
QPoint panelPosition(const QList<ScreenArea> &screens, qsizetype primary,
                     std::optional<QPoint> click, QSize panel);

} // namespace pinnet
