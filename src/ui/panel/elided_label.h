#pragma once

// One line of text that shortens itself with an ellipsis to the room it gets, while a screen
// reader (and the tool tip, once shortened) still gets the whole text.

#include "tone_label.h"

namespace pinnet {

class ElidedLabel : public ToneLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(Tone tone = Tone::primary, QWidget *parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString &text);
    bool isElided() const { return text() != m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_full;
};

} // namespace pinnet
