#pragma once

// A habit or chore line: one flat button that starts its action on a click and is busy
// (a spinner first, the rest faded, clicks ignored) for exactly as long as its key is in
// AppState::pending(). The click only starts the action; AppState runs it and refuses a
// second request under the same key.

#include "row_button.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>

class QGraphicsOpacityEffect;

namespace pinnet {

class AppState;
class Spinner;

class ActionRow : public RowButton
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<bool>()>;

    ActionRow(AppState &state, QString key, Action action, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    bool isPending() const { return m_pending; }
    Spinner *spinner() const { return m_spinner; }
    // Where the line's own items go, after the spinner.
    QHBoxLayout *content() const { return m_content; }

private:
    void followPending();

    AppState &m_state;
    QString m_key;
    Action m_action;
    bool m_pending = false;
    Spinner *m_spinner;
    QWidget *m_contentWidget;
    QHBoxLayout *m_content;
    QGraphicsOpacityEffect *m_fade = nullptr;
    bool m_restoreFocus = false;
    QPointer<QWidget> m_focusTakenBy; // where the focus went when the line became busy
};

} // namespace pinnet
