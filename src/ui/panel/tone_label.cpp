#include "tone_label.h"

#include <QApplication>
#include <QEvent>

namespace pinnet {

ToneLabel::ToneLabel(Tone tone, QWidget *parent) : QLabel(parent), m_tone(tone)
{
    applyTone();
}

ToneLabel::ToneLabel(const QString &text, Tone tone, QWidget *parent)
    : QLabel(text, parent), m_tone(tone)
{
    applyTone();
}

void ToneLabel::setTone(Tone tone)
{
    if (tone == m_tone) return;
    m_tone = tone;
    applyTone();
}

void ToneLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new theme (or a parent with another palette): derive the tone again from it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTone();
}

void ToneLabel::applyTone()
{
    if (m_applying) return;
    m_applying = true;
    // Inside a button a label would draw in the button's text role, not in its tone.
    setForegroundRole(QPalette::WindowText);
    // The palette this label would have without our colour: its parent's, or the app's.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QPalette own = palette();
    own.setColor(QPalette::WindowText, PanelStyle::color(m_tone, base));
    own.setColor(QPalette::Text, PanelStyle::color(m_tone, base));
    setPalette(own);
    m_applying = false;
}

} // namespace pinnet
