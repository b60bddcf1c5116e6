#pragma once

// One line of text that shortens itself with an ellipsis to the room it gets, instead of
// widening the panel, while a screen reader (and the tool tip, once shortened) still gets the
// whole text.

#include "tone_label.h"

namespace pinnet {

class ElidedLabel : public ToneLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(Tone tone = Tone::primary, QWidget *parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString &text);
    // The text as drawn at the current width, and whether that is shortened.
    QString shownText() const;
    bool isElided() const { return shownText() != m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();

    QString m_full;
};

} // namespace pinnet
