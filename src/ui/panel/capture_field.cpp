/*
 * Provides a text field that grows with its content and sends its trimmed text through the shared
 * AppState, with a small slot beside it for progress, a check or a send button. Return and the
 * button both end in send(), which starts a coroutine that clears the text only after a success
 * and then shows the check for a while. What is displayed is always derived afresh in follow(),
 * from the pending set, the saved flag and the text, so whatever changes one of these must lead
 * there.
 */
#include "capture_field.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "icon_button.h"
#include "panel_style.h"
#include "spinner.h"
#include "symbol_view.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace pinnet {

namespace {

const QString kCaptureKey = QStringLiteral("capture");
const QString kPlaceholder = QStringLiteral("Capture a thought\u2026");
constexpr int kTrailingSide = 22; // the indicator's slot: the field keeps its width

} // namespace

// The order is the priority. A running capture hides the rest, and a fresh confirmation outranks
// text, so typing right after a save brings the send button back only once the check has gone.
CaptureIndicator captureIndicator(bool pending, bool justSaved, const QString &text)
{
    if (pending) return CaptureIndicator::progress;
    if (justSaved) return CaptureIndicator::saved;
    if (!text.isEmpty()) return CaptureIndicator::send;
    return CaptureIndicator::none;
}

CaptureEdit::CaptureEdit(QWidget *parent) : QTextEdit(parent)
{
    // Pasted text loses its formatting, in keeping with the plain text that is sent.
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true); // Tab leaves the field; a capture has no use for tab stops
    setPlaceholderText(kPlaceholder);
    setAccessibleName(kPlaceholder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Typing, deleting or a new width can change the laid-out size. The layout is asked for a new
    // height only when it would differ, which keeps the resize from setting off another round.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                if (height() != wantedHeight()) updateGeometry();
            });
    applyLook();
}

// Height by font metrics alone: with a line spacing of 17 and a document margin of 2, one line
// needs 21 plus the widget's own margins.
int CaptureEdit::heightFor(int lines) const
{
    const QMargins m = contentsMargins();
    return qCeil(lines * fontMetrics().lineSpacing() + 2 * document()->documentMargin()) + m.top() +
           m.bottom();
}

int CaptureEdit::wantedHeight() const
{
    // The first lines as the document lays them out at the current width (wrapped lines
    // count), at their own heights: a height from the font's line spacing alone can fall a
    // pixel short of the laid-out line and bring up the scroll bar for one line of text.
    document()->size(); // lays it out
    qreal height = 0;
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < kMaxLines;
         block = block.next()) {
        const QTextLayout *layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block with no laid-out lines still counts as one line, measured by the font.
        if (count == 0) {
            height += fontMetrics().lineSpacing();
            ++lines;
            continue;
        }
        // The limit is checked inside the block too, so a single long paragraph that wraps stops
        // adding height at kMaxLines; the rest is reached by scrolling.
        for (int i = 0; i < count && lines < kMaxLines; ++i, ++lines)
            height += layout->lineAt(i).height();
    }
    const QMargins m = contentsMargins();
    // Never lower than one line by the font.
    return qMax(heightFor(1),
                qCeil(height + 2 * document()->documentMargin()) + m.top() + m.bottom());
}

int CaptureEdit::visibleLines() const
{
    const qreal inner = height() - contentsMargins().top() - contentsMargins().bottom() -
                        2 * document()->documentMargin();
    // Works back from the actual height: 51 units inside at a spacing of 17 are 3 lines. Rounding
    // absorbs the small difference between laid-out lines and font spacing, and the clamp covers a
    // widget that has no proper height yet.
    return std::clamp(qRound(inner / fontMetrics().lineSpacing()), 1, kMaxLines);
}

QSize CaptureEdit::sizeHint() const
{
    return {120, wantedHeight()};
}

QSize CaptureEdit::minimumSizeHint() const
{
    return {40, wantedHeight()};
}

void CaptureEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (event->modifiers() & Qt::ShiftModifier) {
            // Inserting through a cursor bypasses the read-only state, hence the check. A plain
            // Return is announced even while read-only; CaptureField::send() turns it away during
            // a capture.
            if (!isReadOnly()) textCursor().insertText(QStringLiteral("\n"));
        } else {
            Q_EMIT returnPressed();
        }
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CaptureEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The colours depend on the parent's palette and on the read-only state, so each of these
    // events calls for new ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ReadOnlyChange ||
        event->type() == QEvent::ParentChange)
        applyLook();
}

void CaptureEdit::applyLook()
{
    // setPalette() below raises a PaletteChange, which comes back here through changeEvent(); the
    // flag stops that recursion.
    if (m_applying) return;
    m_applying = true;
    // The panel's own colours: no field background, and text dimmed while read-only (a
    // capture on its way).
    const QPalette base = parentWidget() ? parentWidget()->palette() : palette();
    QPalette own = palette();
    own.setColor(QPalette::Base, Qt::transparent);
    own.setColor(QPalette::Text,
                 PanelStyle::color(isReadOnly() ? Tone::secondary : Tone::primary, base));
    own.setColor(QPalette::PlaceholderText, PanelStyle::color(Tone::tertiary, base));
    setPalette(own);
    m_applying = false;
}

CaptureField::CaptureField(PanelContext &context, QWidget *parent)
    : CaptureField(context, realSleeper(), parent)
{
}

CaptureField::CaptureField(PanelContext &context, Sleeper sleeper, QWidget *parent)
    : QWidget(parent), m_context(context), m_sleep(std::move(sleeper)),
      m_edit(new CaptureEdit(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(6);

    auto *icon = new SymbolView(QStringLiteral("tray.and.arrow.down"), Tone::secondary, 14, this);
    row->addWidget(icon);
    row->addWidget(m_edit, 1);

    auto *slot = new QWidget(this);
    slot->setFixedSize(kTrailingSide, kTrailingSide);
    m_trailing = new QStackedLayout(slot);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_nothing = new QWidget(slot);
    m_spinner = new Spinner(14, slot);
    m_check = new SymbolView(QStringLiteral("checkmark.circle.fill"), Tone::success, 14, slot);
    m_check->setAccessibleName(QStringLiteral("Saved"));
    m_send = new IconButton(QStringLiteral("return"), QStringLiteral("Send to Inbox"),
                            Tone::secondary, slot, 14);
    // A click sends without taking the focus from the field; Tab still reaches it.
    m_send->setFocusPolicy(Qt::TabFocus);
    m_send->setFixedSize(kTrailingSide, kTrailingSide);
    // The order here fixes the page numbers 0 to 3 that follow() selects by. Each widget gets a
    // cell of its own because a stacked layout stretches its page over the whole slot, and the
    // cell keeps the widget centred.
    for (QWidget *w : {m_nothing, static_cast<QWidget *>(m_spinner),
                       static_cast<QWidget *>(m_check), static_cast<QWidget *>(m_send)}) {
        auto *cell = new QWidget(slot);
        auto *centre = new QHBoxLayout(cell);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(w, 0, Qt::AlignCenter);
        m_trailing->addWidget(cell);
    }
    row->addWidget(slot, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_edit, &CaptureEdit::returnPressed, this, &CaptureField::send);
    connect(m_send, &QAbstractButton::clicked, this, &CaptureField::send);
    connect(m_edit, &QTextEdit::textChanged, this, &CaptureField::follow);
    connect(&m_context.state, &AppState::pendingChanged, this, &CaptureField::follow);
    // No signal has fired yet, and a capture may already be pending when the field is created.
    follow();
}

QString CaptureField::text() const
{
    return m_edit->toPlainText();
}

void CaptureField::setText(const QString &text)
{
    m_edit->setPlainText(text);
    // setPlainText() leaves the cursor at the start; at the end, typing continues the text.
    m_edit->moveCursor(QTextCursor::End);
}

bool CaptureField::isSending() const
{
    // Asks the shared state and keeps no flag here, so a capture started elsewhere under this key
    // also locks the field.
    return m_context.state.pending().contains(kCaptureKey);
}

void CaptureField::send()
{
    if (isSending()) return; // one capture at a time from the field
    const QString trimmed = text().trimmed();
    if (trimmed.isEmpty()) return; // blanks stay in the field, nothing is sent
    detail::startDetached(capture(trimmed));
}

// Takes the text by value: the coroutine's frame keeps its own copy, which outlives the local in
// send().
QCoro::Task<> CaptureField::capture(QString trimmed)
{
    // The field may be deleted during either wait, so `self` is tested after each before any
    // member is touched.
    QPointer<CaptureField> self(this);
    auto call = m_context.state.capture(trimmed);
    const bool saved = co_await call;
    if (!self || !saved) co_return; // a failure keeps the text; AppState says why
    m_edit->clear();
    setJustSaved(true);
    // Each confirmation runs its own pause, and whichever ends first clears the check.
    const Sleeper sleep = m_sleep;
    // The sleeper was copied into the coroutine's frame, so the pause does not depend on a field
    // that may be gone by then.
    try {
        auto pause = sleep(kConfirmation);
        co_await pause;
    } catch (...) {
        // A pause cut short still ends the confirmation.
    }
    if (!self) co_return;
    setJustSaved(false);
}

void CaptureField::setJustSaved(bool saved)
{
    // A second save while the check still shows changes nothing here.
    if (saved == m_justSaved) return;
    m_justSaved = saved;
    follow();
}

void CaptureField::follow()
{
    const bool sending = isSending();
    // Locks the text while it is on its way, so that clearing it after a success cannot lose later
    // typing. The change of state also makes the edit dim its text.
    m_edit->setReadOnly(sending);
    m_indicator = captureIndicator(sending, m_justSaved, text());
    int page = 0;
    switch (m_indicator) {
    case CaptureIndicator::none:
        page = 0;
        break;
    case CaptureIndicator::progress:
        page = 1;
        break;
    case CaptureIndicator::saved:
        page = 2;
        break;
    case CaptureIndicator::send:
        page = 3;
        break;
    }
    m_trailing->setCurrentIndex(page);
}

} // namespace pinnet
