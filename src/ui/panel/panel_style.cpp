/*
 * Derives the panel's colours and fonts from the palette and font passed in, keeping no state, so
 * asking again after a theme change gives the new look. Dimmed tones and dividers are opaque
 * blends of text into window colour, while the hover and badge fills are translucent and let what
 * lies beneath show through.
 */
#include "panel_style.h"

#include <QAbstractButton>
#include <QPainter>

namespace pinnet::PanelStyle {

namespace {

// `a` blended over `b`, `share` of `a`: opaque, so text drawn in it looks the same on any
// row fill.
QColor mix(const QColor &a, const QColor &b, qreal share)
{
    // At a share of 0.62, white on black gives 0.62 per channel and black on white gives 0.38, so
    // one share dims in both themes.
    const auto channel = [share](qreal x, qreal y) { return x * share + y * (1.0 - share); };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())),
                            float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())));
}

} // namespace

QFont scaled(const QFont &base, qreal factor)
{
    QFont font = base;
    // A QFont is sized in points or in pixels, and pointSizeF() is -1 for pixels. Scaling the unit
    // in use keeps the factor effective, and the floor of 1 avoids a pixel size of 0, which Qt
    // rejects.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::WindowText).lightnessF() >
           palette.color(QPalette::Window).lightnessF();
}

QColor color(Tone tone, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    const bool dark = isDark(palette);
    switch (tone) {
    case Tone::primary:
        return text;
    case Tone::secondary:
        return mix(text, window, 0.62);
    case Tone::tertiary:
        return mix(text, window, 0.40);
    case Tone::warning:
        // Both keep a contrast of at least 4.5:1 on the usual window colours.
        return dark ? QColor(0xff, 0xa4, 0x4f) : QColor(0xb0, 0x50, 0x00);
    case Tone::success:
        return dark ? QColor(0x5c, 0xd0, 0x78) : QColor(0x1b, 0x7a, 0x36);
    case Tone::accent:
        break;
    }
    // The accent tone arrives here by leaving the switch.
    return palette.color(QPalette::Highlight);
}

QColor hoverFill(const QPalette &palette)
{
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.07f);
    return fill;
}

// The fill is drawn first so that the focus ring stays on top. The painter keeps the changed pen,
// brush and antialiasing afterwards.
void paintRowBackground(QPainter &painter, const QAbstractButton &button, bool hovered)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered || button.isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverFill(button.palette()));
        painter.drawRoundedRect(QRectF(button.rect()), 5, 5);
    }
    if (button.hasFocus()) {
        painter.setPen(QPen(button.palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half of the 1.5 px pen falls on each side of the path, so the 0.75 inset keeps the ring
        // inside the button.
        painter.drawRoundedRect(QRectF(button.rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
}

QColor badgeFill(const QPalette &palette)
{
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.12f);
    return fill;
}

QColor divider(const QPalette &palette)
{
    return mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.16);
}

QFont heading(const QFont &base)
{
    QFont font = scaled(base, 1.15);
    font.setWeight(QFont::Bold);
    return font;
}

QFont small(const QFont &base)
{
    return scaled(base, 0.88);
}

QFont verySmall(const QFont &base)
{
    return scaled(base, 0.78);
}

QFont semibold(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace pinnet::PanelStyle
