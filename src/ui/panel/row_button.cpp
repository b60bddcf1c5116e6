/*
 * Draws a flat button whose content is a horizontal layout filled through row(). Enter and leave
 * events keep the hover flag and schedule a repaint, and child widgets become transparent to the
 * mouse as they are added, so presses reach the button.
 */
#include "row_button.h"

#include "panel_style.h"

#include <QChildEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace pinnet {

RowButton::RowButton(QWidget *parent) : QAbstractButton(parent), m_row(new QHBoxLayout(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setContentsMargins(4, 3, 4, 3);
    m_row->setSpacing(6);
}

// The size comes from the layout, since the base button knows nothing of the items in it. With the
// fixed vertical policy this hint sets the row's height.
QSize RowButton::sizeHint() const
{
    return m_row->sizeHint();
}

QSize RowButton::minimumSizeHint() const
{
    return m_row->minimumSize();
}

void RowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PanelStyle::paintRowBackground(painter, *this, m_hovered);
}

void RowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void RowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void RowButton::childEvent(QChildEvent *event)
{
    QAbstractButton::childEvent(event);
    // The row is one button: its children only draw (their own children go with them).
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace pinnet
