#pragma once

// A whole line of the panel as one flat button: whatever it shows only draws, so a click
// anywhere in its rectangle, the empty middle included, presses it. It is inset 4 px left
// and right and 3 px top and bottom, keeps 6 px between its items, and lies on a faint
// rounded fill while the pointer is over it.

#include <QAbstractButton>

class QHBoxLayout;

namespace pinnet {

class RowButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RowButton(QWidget *parent = nullptr);

    // The row's items, left to right.
    QHBoxLayout *row() const { return m_row; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    QHBoxLayout *m_row;
    bool m_hovered = false;
};

} // namespace pinnet
