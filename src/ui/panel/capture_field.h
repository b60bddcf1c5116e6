#pragma once

// The quick-capture line below the panel's sections: type a thought, Return sends it to the
// inbox (Shift+Return starts a new line). While it is on its way the field is read-only and
// a spinner shows; once saved the field empties and a green check shows for 1.5 s. A failed
// capture keeps the text as typed, so it can be sent again. The field never takes the
// keyboard focus by itself.

#include "panel_context.h"
#include "service/sleeper.h"

#include <QCoroTask>
#include <QTextEdit>
#include <QWidget>
#include <chrono>

class QStackedLayout;

namespace pinnet {

class IconButton;
class Spinner;
class SymbolView;

// What shows after the field, the first that applies.
enum class CaptureIndicator {
    progress, // a capture is on its way
    saved,    // the green check, for a moment after a capture was accepted
    send,     // the send button, whenever there is text (blanks included)
    none,
};

CaptureIndicator captureIndicator(bool pending, bool justSaved, const QString &text);

// The borderless text field: wraps, grows from one line to four and scrolls beyond.
class CaptureEdit : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 4;

    explicit CaptureEdit(QWidget *parent = nullptr);

    // Lines of text the field is tall enough for now (1 to kMaxLines).
    int visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int heightFor(int lines) const;
    int wantedHeight() const;
    void applyLook();

    bool m_applying = false;
};

class CaptureField : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kConfirmation{1500};

    CaptureField(PanelContext &context, QWidget *parent = nullptr);
    // Test seam: the 1.5 s pause of the confirmation goes through `sleeper`.
    CaptureField(PanelContext &context, Sleeper sleeper, QWidget *parent = nullptr);

    // The text exactly as typed.
    QString text() const;
    void setText(const QString &text);
    // Sends the trimmed text, unless it is blank or a capture is already on its way; returns
    // at once (as Return and the send button do).
    void send();

    bool justSaved() const { return m_justSaved; }
    CaptureIndicator indicator() const { return m_indicator; }

    CaptureEdit *edit() const { return m_edit; }
    IconButton *sendButton() const { return m_send; }
    Spinner *spinner() const { return m_spinner; }
    SymbolView *check() const { return m_check; }

private:
    QCoro::Task<> capture(QString trimmed);
    bool isSending() const;
    void setJustSaved(bool saved);
    void follow();

    PanelContext &m_context;
    Sleeper m_sleep;
    bool m_justSaved = false;
    CaptureIndicator m_indicator = CaptureIndicator::none;
    CaptureEdit *m_edit;
    QStackedLayout *m_trailing;
    QWidget *m_nothing;
    Spinner *m_spinner;
    SymbolView *m_check;
    IconButton *m_send;
};

} // namespace pinnet
