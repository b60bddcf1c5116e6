#pragma once

// A one-line label that shortens its text with "…" when the row is too narrow, instead of
// widening the panel. text() stays the whole text, which is what a screen reader reads.

#include "tone_label.h"

namespace pinnet {

class ElidedLabel : public ToneLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(Tone tone = Tone::primary, QWidget *parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pinnet
