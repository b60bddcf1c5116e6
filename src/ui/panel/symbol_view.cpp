/*
 * Paints one named icon, centred in the widget and turned by an optional angle. The setters store
 * a value and ask for a repaint only when it changes, which keeps repeated calls with the same
 * value cheap; the colour is worked out from the palette at each paint.
 */
#include "symbol_view.h"

#include "ui/menubar/icons.h"

#include <QPainter>

namespace pinnet {

SymbolView::SymbolView(const QString &symbol, Tone tone, int size, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_tone(tone), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Decoration: the texts beside it carry the meaning for a screen reader.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTone(Tone tone)
{
    if (tone == m_tone) return;
    m_tone = tone;
    update();
}

void SymbolView::setRotation(qreal degrees)
{
    // Against 0 this comparison matches nothing but 0 itself, so a turn that ends at exactly 0 is
    // still taken over.
    if (qFuzzyCompare(degrees, m_rotation)) return;
    m_rotation = degrees;
    update();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
    if (m_rotation != 0) {
        // Moves the origin to the centre and back, so the symbol turns in place.
        painter.translate(square.center());
        painter.rotate(m_rotation);
        painter.translate(-square.center());
    }
    const QColor ink = PanelStyle::color(m_tone, palette());
    painter.drawImage(square, Icons::image(m_symbol, m_size, ink, devicePixelRatioF()));
}

} // namespace pinnet
