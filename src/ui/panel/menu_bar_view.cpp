/*
 * Assembles the panel once, then redraws it by filling and showing or hiding the widgets it
 * already has. A change in the app state or the endpoint leads to `rebuild` while the panel is
 * visible, and otherwise sets a flag that the next show event acts on. `rebuild` takes a snapshot
 * and hands it to `apply`, which stores it in `m_shown`; the age label, the placeholder, the
 * section bodies made later and the dashboard button all read it from there. When there is no
 * briefing and loading failed, a coroutine also looks up whether the app is configured.
 */
#include "menu_bar_view.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "capture_field.h"
#include "chores_body.h"
#include "collapsible_section.h"
#include "error_banner.h"
#include "event_row.h"
#include "focus_row.h"
#include "habits_body.h"
#include "icon_button.h"
#include "panel_style.h"
#include "spending_section.h"
#include "spinner.h"
#include "tone_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace pinnet {

namespace {

// Side margin of the header and the body; the capture field subtracts 4 from it and the footer 6,
// leaving them 8 and 6.
constexpr int kInset = 12;

// A hairline between the panel's regions.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), PanelStyle::divider(palette()));
    }
};

// A flat button of the footer: text, and optionally a symbol before it.
class FooterButton : public IconButton
{
public:
    // The base constructor gets an empty tool tip and so sets an empty accessible name and the
    // icon-only style; the body must set the name and the style again after it.
    FooterButton(const QString &text, const QString &symbol, Tone tone, QWidget *parent)
        : IconButton(symbol, QString(), tone, parent, 13)
    {
        setText(text);
        setAccessibleName(text);
        setToolButtonStyle(symbol.isEmpty() ? Qt::ToolButtonTextOnly
                                            : Qt::ToolButtonTextBesideIcon);
        setFont(PanelStyle::small(font()));
    }
};

} // namespace

MenuBarView::MenuBarView(PanelContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setFixedWidth(kWidth);
    // Focus rests on the panel itself when it opens: nothing is highlighted, Tab enters it.
    setFocusPolicy(Qt::ClickFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Divider(this));

    auto *body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(kInset, 10, kInset, 10);
    m_bodyLayout->setSpacing(0);
    m_bodyLayout->addWidget(buildPlaceholder());
    m_bodyLayout->addWidget(buildContent());
    column->addWidget(body);

    column->addWidget(new Divider(this));
    m_capture = new CaptureField(m_context, this);
    auto *capture = new QWidget(this);
    auto *captureRow = new QVBoxLayout(capture);
    captureRow->setContentsMargins(kInset - 4, 6, kInset - 4, 6);
    captureRow->addWidget(m_capture);
    column->addWidget(capture);
    column->addWidget(new Divider(this));
    column->addWidget(buildFooter());

    connect(&m_context.state, &AppState::changed, this, &MenuBarView::stateChanged);
    // The dashboard's address and whether the panel is configured follow the endpoint.
    connect(&m_context.settings, &Settings::endpointURLChanged, this, &MenuBarView::stateChanged);

    // Neither half shows until the first `apply` picks one by whether there is a briefing.
    m_placeholder->hide();
    m_content->hide();
}

MenuBarView::~MenuBarView() = default;

QWidget *MenuBarView::buildHeader()
{
    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(kInset, 10, kInset, 8);
    auto *title = new ToneLabel(PanelText::today, Tone::primary, m_header);
    title->setFont(PanelStyle::heading(font()));
    row->addWidget(title, 0, Qt::AlignBottom);
    row->addStretch(1);
    m_age = new ToneLabel(Tone::secondary, m_header);
    m_age->setFont(PanelStyle::small(font()));
    m_age->hide();
    row->addWidget(m_age, 0, Qt::AlignBottom);
    return m_header;
}

QWidget *MenuBarView::buildPlaceholder()
{
    m_placeholder = new QWidget(this);
    auto *column = new QVBoxLayout(m_placeholder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_loadingRow = new QWidget(m_placeholder);
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    m_spinner = new Spinner(12, m_loadingRow);
    loading->addWidget(m_spinner);
    loading->addWidget(new ToneLabel(PanelText::loading, Tone::secondary, m_loadingRow), 1);
    column->addWidget(m_loadingRow);

    m_placeholderBanner = errorBanner(QString(), m_placeholder);
    column->addWidget(m_placeholderBanner);

    m_hint = new ToneLabel(PanelText::configureHint, Tone::secondary, m_placeholder);
    m_hint->setFont(PanelStyle::small(font()));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    return m_placeholder;
}

QWidget *MenuBarView::buildContent()
{
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_failureBanner = errorBanner(QString(), m_content);
    m_actionBanner = errorBanner(QString(), m_content);

    Settings &settings = m_context.settings;
    m_events = new CollapsibleSection(settings, Keys::collapsedEvents, PanelText::eventsTitle,
                                      QStringLiteral("calendar"), m_content);
    // Fills a new body from what the last `apply` stored, so one created between two drawings has
    // its rows at once instead of waiting for the next change.
    m_events->setBodyFactory([this](QWidget *parent) {
        auto *list = new EventsList(m_context, parent);
        list->setBody(m_eventsBody);
        return list;
    });
    m_habits = new CollapsibleSection(settings, Keys::collapsedHabits, PanelText::habitsTitle,
                                      QStringLiteral("flame"), m_content);
    m_habits->setBodyFactory([this](QWidget *parent) {
        auto *habits = new HabitsBody(m_context, parent);
        // Without a briefing the body stays empty; `apply` fills it once there is one.
        if (m_shown.lastGood) habits->setBriefing(*m_shown.lastGood);
        return habits;
    });
    m_chores = new CollapsibleSection(settings, Keys::collapsedChores, PanelText::choresTitle,
                                      QStringLiteral("checklist"), m_content);
    m_chores->setBodyFactory([this](QWidget *parent) {
        auto *chores = new ChoresBody(m_context, parent);
        if (m_shown.lastGood) chores->setBriefing(*m_shown.lastGood);
        return chores;
    });
    m_spending = new SpendingSection(m_context, m_content);
    m_focus = new FocusRow(m_context, m_content);

    // Laid out once, in the order of the items; a drawing only shows and hides them.
    for (ContentItem item :
         {ContentItem::failureBanner, ContentItem::actionErrorBanner, ContentItem::events,
          ContentItem::habits, ContentItem::chores, ContentItem::spending, ContentItem::focus}) {
        // Hidden explicitly, so that showing the content doesn't bring up a section before `apply`
        // has chosen it.
        QWidget *widget = contentWidget(item);
        widget->hide();
        column->addWidget(widget);
    }
    return m_content;
}

QWidget *MenuBarView::buildFooter()
{
    m_footer = new QWidget(this);
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(kInset - 6, 4, kInset - 6, 4);
    row->setSpacing(2);

    m_refresh = new FooterButton(PanelText::refresh, QStringLiteral("arrow.clockwise"),
                                 Tone::secondary, m_footer);
    // Not disabled while a refresh runs: another press starts another.
    connect(m_refresh, &QAbstractButton::clicked, this,
            [this] { detail::startDetached(m_context.state.refresh()); });
    row->addWidget(m_refresh);
    row->addStretch(1);

    m_dashboard = new FooterButton(PanelText::openDashboard, QString(), Tone::primary, m_footer);
    m_dashboard->hide();
    // The address is read at the click, not captured here, so the button opens the one last drawn.
    // Without an address, or with no `openUrl` handler set, a click does nothing.
    connect(m_dashboard, &QAbstractButton::clicked, this, [this] {
        // dashboardURL is only ever a web address.
        if (m_shown.dashboardURL && m_context.openUrl) m_context.openUrl(*m_shown.dashboardURL);
    });
    row->addWidget(m_dashboard);

    // A link in looks, a button to the keyboard and to a screen reader.
    auto *settingsLink = new FooterButton(PanelText::settings, QString(), Tone::accent, m_footer);
    // The tone colours only the icon, which a text-only button doesn't show, so the text gets its
    // accent colour through the palette.
    QPalette link = settingsLink->palette();
    link.setColor(QPalette::ButtonText, PanelStyle::color(Tone::accent, palette()));
    settingsLink->setPalette(link);
    m_settings = settingsLink;
    connect(m_settings, &QAbstractButton::clicked, this, &MenuBarView::settingsRequested);
    row->addWidget(m_settings);

    m_quit =
        new IconButton(QStringLiteral("power"), PanelText::quit, Tone::secondary, m_footer, 14);
    connect(m_quit, &QAbstractButton::clicked, this, &MenuBarView::quitRequested);
    row->addWidget(m_quit);
    return m_footer;
}

ErrorBanner *MenuBarView::errorBanner(const QString &message, QWidget *parent)
{
    return new ErrorBanner(message, parent);
}

QWidget *MenuBarView::contentWidget(ContentItem item) const
{
    // No default case, so a compiler can warn when a new item is missing here; the return below
    // serves values outside the enum.
    switch (item) {
    case ContentItem::failureBanner:
        return m_failureBanner;
    case ContentItem::actionErrorBanner:
        return m_actionBanner;
    case ContentItem::events:
        return m_events;
    case ContentItem::habits:
        return m_habits;
    case ContentItem::chores:
        return m_chores;
    case ContentItem::spending:
        return m_spending;
    case ContentItem::focus:
        return m_focus;
    }
    return nullptr;
}

QList<ContentItem> MenuBarView::shownItems() const
{
    QList<ContentItem> shown;
    if (m_content->isHidden()) return shown;
    auto *column = m_content->layout();
    // Walks the layout rather than the enum, so the result follows the order on screen. `isHidden`
    // asks about the widget's own flag, where `isVisible` would be false for every item while the
    // panel is closed.
    for (int i = 0; i < column->count(); ++i) {
        QWidget *widget = column->itemAt(i)->widget();
        if (!widget || widget->isHidden()) continue;
        for (ContentItem item : {ContentItem::failureBanner, ContentItem::actionErrorBanner,
                                 ContentItem::events, ContentItem::habits, ContentItem::chores,
                                 ContentItem::spending, ContentItem::focus}) {
            if (contentWidget(item) == widget) shown << item;
        }
    }
    return shown;
}

MenuBarView::Snapshot MenuBarView::snapshot() const
{
    const AppState &state = m_context.state;
    // The values follow the order of the struct's fields. The time is read once, so the age and
    // the list of upcoming events in one drawing agree on what "now" is.
    return Snapshot{state.state(),       state.lastGood(),     state.lastUpdated(),
                    state.actionError(), state.dashboardURL(), m_context.now()};
}

void MenuBarView::rebuild()
{
    apply(snapshot());
    // Tests the snapshot that `apply` has just stored, so the order of the two lines matters. The
    // lookup is made only when its answer could matter to the placeholder: no briefing to show and
    // a failed load.
    if (!m_shown.lastGood && m_shown.state.isFailed()) askConfigured();
}

void MenuBarView::apply(const Snapshot &snapshot)
{
    // Stored before anything else, because `applyAge` and `applyPlaceholder` take no arguments and
    // read `m_shown`.
    m_shown = snapshot;
    m_dirty = false;
    applyAge();

    // The briefing decides, not the load state: when a refresh fails after an earlier success, the
    // content stays up with the last good data.
    const bool held = snapshot.lastGood.has_value();
    m_placeholder->setVisible(!held);
    m_content->setVisible(held);
    if (!held) {
        applyPlaceholder();
    } else {
        const Briefing &briefing = *snapshot.lastGood;
        const QList<ContentItem> items =
            contentItems(briefing, snapshot.state, snapshot.actionError);
        // Each item is set both ways, so one shown by the previous drawing disappears when it is
        // no longer in the list.
        for (ContentItem item :
             {ContentItem::failureBanner, ContentItem::actionErrorBanner, ContentItem::events,
              ContentItem::habits, ContentItem::chores, ContentItem::spending, ContentItem::focus})
            contentWidget(item)->setVisible(items.contains(item));

        if (snapshot.state.isFailed()) m_failureBanner->setMessage(snapshot.state.message());
        if (snapshot.actionError) m_actionBanner->setMessage(*snapshot.actionError);

        // One list of what is left feeds both the summary and the rows.
        const QList<BriefEvent> upcoming = upcomingEvents(briefing, snapshot.now);
        // Kept in a member even when the section has no body yet, since the factory reads it when
        // the body is made.
        m_eventsBody = eventsBody(briefing, upcoming, snapshot.now);
        m_events->setSummary(eventsSummary(briefing, upcoming));
        // The cast gives null when there is no body, and the update is skipped.
        if (auto *list = qobject_cast<EventsList *>(m_events->body())) list->setBody(m_eventsBody);

        // A section left out keeps its old summary and rows while hidden; they are refreshed in
        // the same drawing that shows it again.
        if (items.contains(ContentItem::habits)) {
            m_habits->setSummary(habitsSummary(briefing.habits));
            if (auto *habits = qobject_cast<HabitsBody *>(m_habits->body()))
                habits->setBriefing(briefing);
        }
        if (items.contains(ContentItem::chores)) {
            m_chores->setBadge(briefing.chores.count);
            m_chores->setSummary(choresSummary(briefing.chores));
            if (auto *chores = qobject_cast<ChoresBody *>(m_chores->body()))
                chores->setBriefing(briefing);
        }
        if (briefing.spending) m_spending->setSpending(*briefing.spending);
        m_focus->setBriefing(briefing);
    }
    // Outside the branch above, so the button is offered without a briefing too.
    m_dashboard->setVisible(snapshot.dashboardURL.has_value());
}

void MenuBarView::applyPlaceholder()
{
    // The qualifier is needed: inside the class, plain `placeholder` finds the accessor of that
    // name. `m_configured` is empty until the first lookup answers.
    const Placeholder shown = pinnet::placeholder(m_shown.state, m_configured);
    m_loadingRow->setVisible(shown.loading);
    m_placeholderBanner->setMessage(shown.banner.value_or(QString()));
    m_placeholderBanner->setVisible(shown.banner.has_value());
    m_hint->setVisible(shown.hint);
}

void MenuBarView::applyAge()
{
    // Works from the stored time, so a tick only has to move `m_shown.now` before calling this.
    // With no age to show, the label is cleared and hidden.
    const std::optional<QString> age = headerAge(m_shown.lastUpdated, m_shown.now);
    m_age->setText(age.value_or(QString()));
    m_age->setVisible(age.has_value());
}

void MenuBarView::stateChanged()
{
    // A closed panel only notes it: the next opening draws afresh anyway.
    if (isVisible())
        rebuild();
    else
        m_dirty = true;
}

void MenuBarView::askConfigured()
{
    // At most one lookup runs at a time. Requests made meanwhile fold into one more: three calls
    // during a lookup set the flag three times and lead to a single further lookup, which picks up
    // settings changed after the first one began.
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    detail::startDetached(lookUpConfigured(this, &m_context.state));
}

// Static, with a guarded pointer passed by value, because the view may be destroyed while the
// lookup waits; a member coroutine would then resume with a dangling `this`.
QCoro::Task<> MenuBarView::lookUpConfigured(QPointer<MenuBarView> self, AppState *state)
{
    // The keyring may take its time (a locked one asks for its password): the panel stays
    // responsive and shows the hint once the answer is in.
    auto query = state->isConfigured();
    const bool configured = co_await query;
    // Must come before any use of the view, as the pointer turns null when the view is deleted.
    if (!self) co_return;
    // Cleared before the repeat below, or `askConfigured` would take this lookup as still running
    // and only set the flag again.
    self->m_asking = false;
    // An empty optional differs from both true and false, so the first answer always updates the
    // placeholder; later ones do so only when they change.
    if (self->m_configured != configured) {
        self->m_configured = configured;
        self->applyPlaceholder();
    }
    if (self->m_askAgain) {
        self->m_askAgain = false;
        self->askConfigured();
    }
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag starts true, so the first opening draws. If `rebuild` already ran just before the
    // panel was shown, it is false and the work isn't repeated.
    if (m_dirty) rebuild();
    // While open the age moves with the shared clock; closed, nothing listens.
    m_ticks = connect(&m_context.ticker, &Ticker::nowChanged, this, [this] {
        // A tick changes only the stored time and the age label; the event rows stay as drawn
        // until the next `apply`.
        m_shown.now = m_context.now();
        applyAge();
    });
}

void MenuBarView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Without this, each reopening would add another connection, and after three openings every
    // tick would update the age three times.
    disconnect(m_ticks);
}

} // namespace pinnet
