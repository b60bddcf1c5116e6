// pinnet-icon-sheet OUT.png [--scale N] [--zoom N]
// A contact sheet of the icon set: every symbol with its name, at 16 and 32 px, on a light
// and on a dark background, and in its symbolic form (strokes filled, as installed) on a
// mid-grey; below, the tray pixmaps at 22 px as a host decodes them from IconPixmap, on a
// dark panel strip, with sample labels. --scale renders at that device pixel ratio (what a
// HiDPI screen shows); --zoom enlarges the finished sheet pixel by pixel, for inspection.

#include "ui/menubar/dbus_types.h"
#include "ui/menubar/icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

const QColor kLightBg(0xf6, 0xf6, 0xf6);
const QColor kLightInk(0x1f, 0x1f, 0x1f);
const QColor kDarkBg(0x1e, 0x1e, 0x1e);
const QColor kDarkInk(0xee, 0xee, 0xee);
const QColor kPanel(0x24, 0x24, 0x24);
const QColor kGreyBg(0x5a, 0x5a, 0x5a);

// The measures are in logical units, which --scale turns into pixels. A cell of 96 holds both icon
// sizes side by side: the 16 one from offset 20 to 36, the 32 one from 48 to 80.
constexpr int kMargin = 16;
constexpr int kNameWidth = 250;
constexpr int kRow = 44;
constexpr int kCell = 96;
constexpr int kTrayRow = 34;

// A row of the tray strip, both texts in UTF-8. An empty label leaves the space beside the icon
// blank.
struct TraySample
{
    const char *symbol;
    const char *label;
};

const TraySample kTraySamples[] = {
    {"calendar.badge.clock", "Design review \u00B7 12m"},
    {"record.circle", "Weekly planning\u2026"},
    {"checkmark.circle", "3/5"},
    {"checkmark.circle.fill", "5/5"},
    {"brain.head.profile", "42%"},
    {"checklist", "4"},
    {"calendar", ""},
    {"calendar.badge.exclamationmark", ""},
};

void drawIcon(QPainter &p, const QString &symbol, int size, const QColor &ink, QPointF at,
              qreal dpr)
{
    QImage img = pinnet::Icons::image(symbol, size, ink, dpr);
    // The target rectangle is logical, so the whole image is fitted into size by size units
    // whatever its own pixel count.
    p.drawImage(QRectF(at, QSizeF(size, size)), img);
}

void drawSymbolic(QPainter &p, const QString &symbol, int size, QPointF at, qreal dpr)
{
    QSvgRenderer renderer(pinnet::Icons::symbolicSvg(symbol));
    // The side in device pixels: 16 at a scale of 1.5 gives 24. The image keeps a ratio of 1, so
    // the SVG is rendered in raw pixels, and drawing it into a rectangle of 16 units covers 24
    // pixels of the sheet again.
    const int side = qRound(size * dpr);
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the renderer paints only the strokes, so the
    // rest must be cleared first.
    img.fill(Qt::transparent);
    {
        // This painter ends with its block, so img is finished before it serves as the source of
        // the next draw.
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        renderer.render(&ip, QRectF(0, 0, side, side));
    }
    p.drawImage(QRectF(at, QSizeF(size, size)), img);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Takes a flag and its value out of args, so that only the output name should remain. A
    // missing flag gives 1.0. So does one at the very end without a value, but it stays in args,
    // and beside an output name it then fails the count check below. Text that is no number reads
    // as 0, which the range checks refuse.
    const auto option = [&args](const char *name) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at < 0 || at + 1 >= args.size()) return 1.0;
        const double value = args.at(at + 1).toDouble();
        args.remove(at, 2);
        return value;
    };
    const qreal scale = option("--scale");
    // The cast drops the fraction: 2.7 zooms by 2, and 0.5 becomes 0 and is refused.
    const int zoom = int(option("--zoom"));
    if (args.size() != 1 || scale <= 0 || zoom < 1) {
        std::fprintf(stderr, "usage: pinnet-icon-sheet OUT.png [--scale N] [--zoom N]\n");
        return 2;
    }

    const QStringList symbols = pinnet::Icons::symbolNames();
    // Width is 32 + 250 + 288 = 570. With 10 symbols the icon rows take 440, so trayTop is 512;
    // the eight tray rows take 272, so appTop is 828 and the height 964. A new section or row must
    // be added to this chain, or it is cut off at the bottom.
    const int width = kMargin * 2 + kNameWidth + kCell * 3;
    const int iconsHeight = kRow * int(symbols.size());
    const int trayTop = kMargin + 28 + iconsHeight + 28;
    const int appTop = trayTop + 24 + kTrayRow * int(std::size(kTraySamples)) + 20;
    const int height = appTop + 24 + 96 + kMargin;

    QImage sheet(qRound(width * scale), qRound(height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that all drawing below can use logical coordinates at any
    // scale.
    sheet.setDevicePixelRatio(scale);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QFont heading = font;
    heading.setBold(true);
    QFont small = font;
    small.setPixelSize(11);

    p.setFont(heading);
    p.setPen(kLightInk);
    p.drawText(QRectF(kMargin, kMargin, width, 20), Qt::AlignVCenter,
               QStringLiteral("Pinnet icon set"));
    p.setFont(font);
    p.drawText(QRectF(kMargin + kNameWidth, kMargin, kCell, 20), Qt::AlignCenter,
               QStringLiteral("light"));
    p.drawText(QRectF(kMargin + kNameWidth + kCell, kMargin, kCell, 20), Qt::AlignCenter,
               QStringLiteral("dark"));
    p.drawText(QRectF(kMargin + kNameWidth + 2 * kCell, kMargin, kCell, 20), Qt::AlignCenter,
               QStringLiteral("symbolic"));

    int y = kMargin + 28;
    const int lightX = kMargin + kNameWidth;
    const int darkX = lightX + kCell;
    const int symbolicX = darkX + kCell;
    // The three column backgrounds are filled in one go for all rows; they must come before the
    // icons, which they would otherwise cover.
    p.fillRect(QRect(lightX, y, kCell, iconsHeight), kLightBg);
    p.fillRect(QRect(darkX, y, kCell, iconsHeight), kDarkBg);
    p.fillRect(QRect(symbolicX, y, kCell, iconsHeight), kGreyBg);
    for (const QString &symbol : symbols) {
        p.setPen(kLightInk);
        p.drawText(QRectF(kMargin, y, kNameWidth, kRow), Qt::AlignVCenter, symbol);
        // Each pass pairs a column with the ink that shows on it. The offsets centre the icons in
        // the row of 44: 14 units above the small one, 6 above the large one.
        for (const auto &[x, ink] : {std::pair{lightX, kLightInk}, std::pair{darkX, kDarkInk}}) {
            drawIcon(p, symbol, 16, ink, QPointF(x + 20, y + (kRow - 16) / 2), scale);
            drawIcon(p, symbol, 32, ink, QPointF(x + 48, y + (kRow - 32) / 2), scale);
        }
        drawSymbolic(p, symbol, 16, QPointF(symbolicX + 20, y + (kRow - 16) / 2), scale);
        drawSymbolic(p, symbol, 32, QPointF(symbolicX + 48, y + (kRow - 32) / 2), scale);
        y += kRow;
    }

    p.setFont(heading);
    p.setPen(kLightInk);
    p.drawText(QRectF(kMargin, trayTop, width, 20), Qt::AlignVCenter,
               QStringLiteral("Tray pixmaps, 22 px, decoded from IconPixmap"));
    p.setFont(font);
    y = trayTop + 24;
    p.fillRect(QRect(kMargin, y, width - 2 * kMargin, kTrayRow * int(std::size(kTraySamples))),
               kPanel);
    for (const TraySample &sample : kTraySamples) {
        const QString symbol = QString::fromUtf8(sample.symbol);
        // Through the wire format and back, as a host sees it.
        const QImage wire =
            pinnet::DBusImage::fromImage(
                pinnet::Icons::image(symbol, 22, pinnet::Icons::trayPixmapColor(), scale))
                .toImage();
        // IconPixmap carries a width, a height and pixels but no device pixel ratio, so the
        // explicit 22 by 22 target sets the size on the sheet.
        p.drawImage(QRectF(kMargin + 10, y + (kTrayRow - 22) / 2, 22, 22), wire);
        p.setPen(kDarkInk);
        // Set again for each row, because the theme name at the end of the previous one switched
        // to the small font.
        p.setFont(font);
        p.drawText(QRectF(kMargin + 10 + 22 + 4, y, 180, kTrayRow), Qt::AlignVCenter,
                   QString::fromUtf8(sample.label));
        p.setPen(QColor(0x9a, 0x9a, 0x9a));
        p.setFont(small);
        // The label column runs from 52 to 232, so the theme names start clear of it at 236 and
        // end at 544, inside the panel strip's right edge of 554.
        p.drawText(QRectF(kMargin + 220, y, width - 230 - 2 * kMargin, kTrayRow), Qt::AlignVCenter,
                   pinnet::Icons::themeIconName(symbol));
        y += kTrayRow;
    }
    p.setFont(heading);
    p.setPen(kLightInk);
    p.drawText(QRectF(kMargin, appTop, width, 20), Qt::AlignVCenter,
               QStringLiteral("Application icon"));
    const QIcon appIcon = pinnet::Icons::appIcon();
    int x = kMargin;
    for (int size : {16, 32, 48, 96}) {
        // Icons share a bottom edge: the 16 one starts 80 units lower than the 96 one. The empty
        // source rectangle stands for the whole pixmap.
        p.drawPixmap(QRectF(x, appTop + 24 + (96 - size), size, size),
                     appIcon.pixmap(QSize(size, size), scale), QRectF());
        x += size + 16;
    }
    // Painting must end here, since sheet is replaced or saved next and p would still be active on
    // it.
    p.end();

    // Fast transformation repeats pixels without blending: at a zoom of 3 each becomes a block of
    // 3 by 3, so edges can be judged exactly.
    if (zoom > 1)
        sheet = sheet.scaled(sheet.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The image format follows from the file name's suffix, so an unknown suffix fails here just
    // as an unwritable path does.
    if (!sheet.save(args.first())) {
        std::fprintf(stderr, "pinnet-icon-sheet: cannot write %s\n", qPrintable(args.first()));
        return 1;
    }
    return 0;
}
