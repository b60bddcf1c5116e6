#include "elided_label.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace pinnet {

ElidedLabel::ElidedLabel(Tone tone, QWidget *parent) : ToneLabel(tone, parent)
{
    // Its natural width when there is room, down to a few letters when there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == m_full && !text.isEmpty()) return;
    m_full = text;
    setText(text); // what QLabel itself reports, e.g. to a screen reader
    setAccessibleName(text);
    updateToolTip();
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const
{
    // Worked out at each drawing, so it always fits the width the widget has now, also when
    // it was laid out without ever being shown (a render to a picture).
    return fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, contentsRect().width()));
}

QSize ElidedLabel::minimumSizeHint() const
{
    const int full = fontMetrics().horizontalAdvance(m_full);
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Mm\u2026"));
    const QMargins m = contentsMargins();
    return {qMin(full, least) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up and a pixel more: eliding to exactly the whole text's advance can still cut
    // its last letter (fractional glyph widths).
    const int full = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1;
    return {full + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    ToneLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    ToneLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    setToolTip(isElided() ? m_full : QString());
}

} // namespace pinnet
