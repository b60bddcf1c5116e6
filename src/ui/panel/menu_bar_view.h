#pragma once

// The panel's content: the header with the age of the data, the body (the briefing's
// sections, or a placeholder while there is none), the capture field and the footer of
// commands. It holds no data of its own: each drawing reads the state and the time afresh,
// and nothing of it runs while it is not on screen.

#include "panel_context.h"
#include "panel_texts.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace pinnet {

class CaptureField;
class CollapsibleSection;
class ErrorBanner;
class FocusRow;
class Spinner;
class SpendingSection;
class ToneLabel;

class MenuBarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    // What one drawing reads.
    struct Snapshot
    {
        LoadState state = LoadState::idle();
        std::optional<Briefing> lastGood;
        std::optional<Instant> lastUpdated;
        std::optional<QString> actionError;
        std::optional<QUrl> dashboardURL;
        Instant now = 0;
    };

    explicit MenuBarView(PanelContext &context, QWidget *parent = nullptr);
    ~MenuBarView() override;

    // The state and the time as they are now.
    Snapshot snapshot() const;
    // Draws the state as it is now (the panel calls this whenever it opens, and while open
    // whenever the state announces a change).
    void rebuild();
    // Draws `snapshot`, updating what is on show in place.
    void apply(const Snapshot &snapshot);

    // Whether an endpoint and a token are set, as last looked up (none before the answer).
    std::optional<bool> configured() const { return m_configured; }

    static ErrorBanner *errorBanner(const QString &message, QWidget *parent);

    // The parts, for the window and for tests.
    QWidget *header() const { return m_header; }
    ToneLabel *ageLabel() const { return m_age; }
    QWidget *placeholder() const { return m_placeholder; }
    QWidget *loadingRow() const { return m_loadingRow; }
    Spinner *spinner() const { return m_spinner; }
    ErrorBanner *placeholderBanner() const { return m_placeholderBanner; }
    ToneLabel *hintLabel() const { return m_hint; }
    QWidget *content() const { return m_content; }
    QWidget *contentWidget(ContentItem item) const;
    // The content's items on show, top to bottom.
    QList<ContentItem> shownItems() const;
    CollapsibleSection *eventsSection() const { return m_events; }
    CollapsibleSection *habitsSection() const { return m_habits; }
    CollapsibleSection *choresSection() const { return m_chores; }
    CaptureField *captureField() const { return m_capture; }
    QWidget *footer() const { return m_footer; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    QAbstractButton *dashboardButton() const { return m_dashboard; }
    QAbstractButton *settingsButton() const { return m_settings; }
    QAbstractButton *quitButton() const { return m_quit; }

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildPlaceholder();
    QWidget *buildContent();
    QWidget *buildFooter();
    void applyPlaceholder();
    void applyAge();
    void stateChanged();
    void askConfigured();
    static QCoro::Task<> lookUpConfigured(QPointer<MenuBarView> self, AppState *state);

    PanelContext &m_context;
    Snapshot m_shown;
    EventsBody m_eventsBody;
    std::optional<bool> m_configured;
    bool m_asking = false;
    bool m_askAgain = false;
    bool m_dirty = true;
    QMetaObject::Connection m_ticks;

    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_header = nullptr;
    ToneLabel *m_age = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_loadingRow = nullptr;
    Spinner *m_spinner = nullptr;
    ErrorBanner *m_placeholderBanner = nullptr;
    ToneLabel *m_hint = nullptr;
    QWidget *m_content = nullptr;
    ErrorBanner *m_failureBanner = nullptr;
    ErrorBanner *m_actionBanner = nullptr;
    CollapsibleSection *m_events = nullptr;
    CollapsibleSection *m_habits = nullptr;
    CollapsibleSection *m_chores = nullptr;
    SpendingSection *m_spending = nullptr;
    FocusRow *m_focus = nullptr;
    CaptureField *m_capture = nullptr;
    QWidget *m_footer = nullptr;
    QAbstractButton *m_refresh = nullptr;
    QAbstractButton *m_dashboard = nullptr;
    QAbstractButton *m_settings = nullptr;
    QAbstractButton *m_quit = nullptr;
};

} // namespace pinnet
