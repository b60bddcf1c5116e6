#pragma once

// A borderless button showing one symbol of our set, named for screen readers by its tool
// tip (it has no text of its own).

#include "panel_style.h"

#include <QToolButton>

namespace pinnet {

class IconButton : public QToolButton
{
    Q_OBJECT
public:
    IconButton(const QString &symbol, const QString &toolTip, Tone tone, QWidget *parent = nullptr,
               int size = 16);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // Tool tip and accessible name together, so they never disagree.
    void setToolTipAndName(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    QString m_symbol;
    Tone m_tone;
};

} // namespace pinnet
