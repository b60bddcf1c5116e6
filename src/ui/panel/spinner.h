#pragma once

// A small busy indicator. It animates only while it is on screen: hidden, or in a closed
// panel, it runs no timer at all.

#include <QTimer>
#include <QWidget>

namespace pinnet {

class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int size = 14, QWidget *parent = nullptr);

    bool isAnimating() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_step = 0;
    QTimer m_timer;
};

} // namespace pinnet
