/*
 * Draws a symbol as a tool button's icon, coloured by a tone from the current palette. The colour
 * is fixed when the icon is made, so a new symbol, a new tone or a palette change each goes
 * through `refreshIcon`.
 */
#include "icon_button.h"

#include "ui/menubar/icons.h"

#include <QEvent>

namespace pinnet {

IconButton::IconButton(const QString &symbol, const QString &toolTip, Tone tone, QWidget *parent,
                       int size)
    : QToolButton(parent), m_symbol(symbol), m_tone(tone)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(size, size));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTipAndName(toolTip);
    refreshIcon();
}

void IconButton::setSymbol(const QString &symbol)
{
    // An equal symbol returns early, so a caller may set it at every update without remaking the
    // icon.
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    refreshIcon();
}

void IconButton::setTone(Tone tone)
{
    if (tone == m_tone) return;
    m_tone = tone;
    refreshIcon();
}

void IconButton::setToolTipAndName(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void IconButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshIcon();
}

void IconButton::refreshIcon()
{
    setIcon(Icons::icon(m_symbol, PanelStyle::color(m_tone, palette())));
}

} // namespace pinnet
