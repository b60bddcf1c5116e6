#include "action_row.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "spinner.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace pinnet {

ActionRow::ActionRow(AppState &state, QString key, Action action, QWidget *parent)
    : RowButton(parent), m_state(state), m_key(std::move(key)), m_action(std::move(action)),
      m_spinner(new Spinner(14, this)), m_contentWidget(new QWidget(this)),
      m_content(new QHBoxLayout(m_contentWidget))
{
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(6);
    m_spinner->hide();
    row()->addWidget(m_spinner);
    row()->addWidget(m_contentWidget, 1);

    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_pending || !m_action) return;
        // Runs up to its first wait here (the key is pending before this returns), then on
        // from the event loop.
        detail::startDetached(m_action());
    });
    connect(&m_state, &AppState::pendingChanged, this, &ActionRow::followPending);
    followPending();
}

void ActionRow::followPending()
{
    const bool pending = m_state.pending().contains(m_key);
    if (pending == m_pending) return;
    m_pending = pending;
    m_spinner->setVisible(pending);
    if (pending) {
        // Disabling a focused widget sends the focus on to the next one; note where, so it
        // can come back when nothing else moved it meanwhile (a keyboard user's Space on a
        // line must not leave the next line under their finger).
        m_restoreFocus = hasFocus();
        setEnabled(false);
        m_focusTakenBy = m_restoreFocus ? QApplication::focusWidget() : nullptr;
        // The line fades while busy; the effect exists only then.
        m_fade = new QGraphicsOpacityEffect(m_contentWidget);
        m_fade->setOpacity(0.55);
        m_contentWidget->setGraphicsEffect(m_fade);
    } else {
        setEnabled(true);
        if (m_restoreFocus && QApplication::focusWidget() == m_focusTakenBy.data() &&
            window()->isActiveWindow())
            setFocus(Qt::OtherFocusReason);
        m_restoreFocus = false;
        m_focusTakenBy = nullptr;
        m_contentWidget->setGraphicsEffect(nullptr); // deletes it
        m_fade = nullptr;
    }
}

} // namespace pinnet
