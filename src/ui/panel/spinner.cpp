/*
 * Draws a ring of twelve spokes whose dark one moves on with each timer tick. Show and hide events
 * start and stop the timer, so callers control the animation just by showing or hiding the widget.
 */
#include "spinner.h"

#include "panel_style.h"

#include <QPainter>

namespace pinnet {

namespace {
constexpr int kSteps = 12;
}

Spinner::Spinner(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("In progress"));
    // Twelve steps of 80 ms make one turn in 960 ms.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSteps;
        update();
    });
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = PanelStyle::color(Tone::secondary, palette());
    const qreal outer = side / 2.0 - 0.5;
    const qreal inner = outer * 0.45;
    QPen pen(ink, qMax(1.2, side / 9.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSteps; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade.
        const int age = (m_step - i + kSteps) % kSteps;
        QColor c = ink;
        // Opacity falls from 1.0 at age 0 to 0.25 at age 11. At step 2, spoke 2 has age 0, spoke 1
        // has age 1, and spoke 3 has (2 - 3 + 12) % 12 = 11, the faintest.
        c.setAlphaF(float(1.0 - 0.75 * age / (kSteps - 1)));
        pen.setColor(c);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSteps);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}

} // namespace pinnet
