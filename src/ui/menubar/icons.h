#pragma once

// Our own icon set, one SVG per symbol name ("calendar.badge.clock"), drawn as single-colour
// line icons on a 16-unit grid and recoloured at render time, so the same file reads on a
// dark panel and on a light window.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace pinnet::Icons {

// Every symbol of the set, sorted.
QStringList symbolNames();
// The symbols the tray item can show; these are also installed as symbolic theme icons.
QStringList traySymbolNames();
bool contains(const QString &symbolName);

// The SVG source as drawn (its colour is the placeholder "currentColor"); empty if unknown.
QByteArray svg(const QString &symbolName);
// The SVG with every use of the placeholder replaced by `color` (alpha ignored).
QByteArray svg(const QString &symbolName, const QColor &color);

// Rendered at `size` × `size` device-independent pixels; the image is size·dpr pixels wide
// and carries the ratio. Unknown symbols give a transparent image. Alpha of `color` applies.
QImage image(const QString &symbolName, int size, const QColor &color,
             qreal devicePixelRatio = 1.0);
QPixmap pixmap(const QString &symbolName, int size, const QColor &color,
               qreal devicePixelRatio = 1.0);
// A resolution-independent icon in `color`; its disabled mode is drawn faded.
QIcon icon(const QString &symbolName, const QColor &color);

// The colour of the tray pixmaps: light, as most panels are dark.
QColor trayPixmapColor();

// The application's own coloured icon: "pinnet" from the icon theme, else the built-in one.
QIcon appIcon();

// "calendar.badge.clock" -> "pinnet-calendar-badge-clock-symbolic", the name under which the
// symbol is installed in the hicolor theme.
QString themeIconName(const QString &symbolName);

// The symbol as a symbolic theme icon: every stroke turned into a filled outline and every
// shape filled with `color`. GTK and GNOME Shell recolour symbolic icons by overriding `fill`
// on their shapes, which would flood a stroked outline; filled outlines survive that.
QByteArray symbolicSvg(const QString &symbolName, const QColor &color = QColor(0xbe, 0xbe, 0xbe));

// Where the installed or build-tree hicolor theme holding our icons lives (the folder that
// contains "hicolor"), for IconThemePath; empty when none is found.
QString themeSearchPath();

} // namespace pinnet::Icons
