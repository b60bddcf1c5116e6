#pragma once

// One symbol of our icon set, drawn in a tone at its size: painted from the SVG at the
// screen's pixel ratio, so it stays crisp on HiDPI, and recoloured with the theme.

#include "panel_style.h"

#include <QWidget>

namespace pinnet {

class SymbolView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
public:
    SymbolView(const QString &symbol, Tone tone, int size, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // Degrees, clockwise; the chevron of a section turns by -90 while collapsed.
    qreal rotation() const { return m_rotation; }
    void setRotation(qreal degrees);

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    Tone m_tone;
    int m_size;
    qreal m_rotation = 0;
};

} // namespace pinnet
