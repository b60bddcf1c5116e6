#include "settings_view.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "app/menu_bar_ambient.h"
#include "app/settings.h"
#include "login_item_service.h"
#include "service/pinnet_service.h"
#include "service/token_store.h"
#include "settings_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

namespace pinnet {

namespace {

constexpr int kRefreshChoices[] = {5, 10, 15, 30};

QLabel *smallLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Free of the form on purpose: the refresh still runs if the window goes away meanwhile.
QCoro::Task<> askThenRefresh(SettingsView::AuthorizationRequest ask, QPointer<AppState> state)
{
    if (ask) {
        try {
            auto asking = ask();
            co_await asking;
        } catch (...) {
            // A failed permission request is the reminders' business; the refresh still runs.
        }
    }
    if (!state) co_return;
    auto refreshing = state->refresh();
    co_await refreshing;
}

} // namespace

SettingsView::SettingsView(Services services, QWidget *parent)
    : QWidget(parent), m_appState(services.appState), m_settings(services.settings),
      m_tokens(services.tokens), m_service(services.service), m_loginItems(services.loginItems),
      m_requestAuthorization(std::move(services.requestAuthorization))
{
    build();
    showEndpoint();
    showRefreshMinutes();
    showReminders();
    showAmbient();
    readLoginItem();
    setTestResult(std::nullopt);
    applyColours();
}

SettingsView::~SettingsView() = default;

void SettingsView::build()
{
    auto *root = new QVBoxLayout(this);

    // Connection
    auto *connection = new QGroupBox(QStringLiteral("Connection"), this);
    auto *connectionBox = new QVBoxLayout(connection);
    auto *connectionForm = new QFormLayout;
    connectionBox->addLayout(connectionForm);
    m_endpoint = new QLineEdit(connection);
    m_endpoint->setObjectName(QStringLiteral("endpointURL"));
    m_endpoint->setPlaceholderText(QStringLiteral("https://briefing.example.org/api/briefing"));
    m_endpoint->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connectionForm->addRow(QStringLiteral("Endpoint URL"), m_endpoint);

    m_token = new QLineEdit(connection);
    m_token->setObjectName(QStringLiteral("apiToken"));
    // Masked, no copy out, and kept from input methods' dictionaries; no way to unmask it,
    // so it never ends up readable in a screenshot.
    m_token->setEchoMode(QLineEdit::Password);
    connectionForm->addRow(QStringLiteral("API token"), m_token);

    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Save token"), connection);
    m_save->setObjectName(QStringLiteral("saveToken"));
    m_test = new QPushButton(QStringLiteral("Test connection"), connection);
    m_test->setObjectName(QStringLiteral("testConnection"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_test);
    buttons->addStretch(1);
    connectionBox->addLayout(buttons);

    // Wrapped texts sit in box layouts, not in a form's column: only there is their height
    // measured at the width they really get.
    m_status = smallLabel(connection);
    m_status->setObjectName(QStringLiteral("testResult"));
    m_status->setTextFormat(Qt::PlainText); // server messages are shown as they came
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connectionBox->addWidget(m_status);
    root->addWidget(connection);

    // Refresh
    auto *refresh = new QGroupBox(QStringLiteral("Refresh"), this);
    auto *refreshForm = new QFormLayout(refresh);
    m_refresh = new QComboBox(refresh);
    m_refresh->setObjectName(QStringLiteral("refreshMinutes"));
    for (const int minutes : kRefreshChoices)
        m_refresh->addItem(QStringLiteral("%1 minutes").arg(minutes), minutes);
    refreshForm->addRow(QStringLiteral("Every"), m_refresh);
    root->addWidget(refresh);

    // General
    auto *general = new QGroupBox(QStringLiteral("General"), this);
    auto *generalBox = new QVBoxLayout(general);
    m_launchAtLogin = new QCheckBox(QStringLiteral("Launch at login"), general);
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    generalBox->addWidget(m_launchAtLogin);
    m_loginHint = smallLabel(general);
    m_loginHint->setObjectName(QStringLiteral("loginItemHint"));
    m_loginHint->setTextFormat(Qt::PlainText); // may carry a path
    generalBox->addWidget(m_loginHint);
    m_reminders = new QCheckBox(QStringLiteral("Notify 5 minutes before meetings"), general);
    m_reminders->setObjectName(QStringLiteral("notifyBeforeMeetings"));
    generalBox->addWidget(m_reminders);
    auto *ambientForm = new QFormLayout;
    generalBox->addLayout(ambientForm);
    m_ambient = new QComboBox(general);
    m_ambient->setObjectName(QStringLiteral("menuBarAmbient"));
    for (const MenuBarAmbient ambient : kMenuBarAmbientAllCases)
        m_ambient->addItem(displayLabel(ambient), rawValue(ambient));
    ambientForm->addRow(QStringLiteral("Menu bar shows"), m_ambient);
    m_ambientCaption = smallLabel(general);
    m_ambientCaption->setText(QStringLiteral("When no meeting is soon. An upcoming or in-progress "
                                             "meeting always takes over the menu bar."));
    generalBox->addWidget(m_ambientCaption);
    root->addWidget(general);

    // Footer
    m_footer = smallLabel(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setTextFormat(Qt::RichText);
    // Selectable, so the command can be copied into a terminal.
    m_footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_footer->setContentsMargins(4, 0, 4, 0);
    root->addWidget(m_footer);
    root->addStretch(1);

    setTabOrder(m_endpoint, m_token);
    setTabOrder(m_token, m_save);
    setTabOrder(m_save, m_test);
    setTabOrder(m_test, m_refresh);
    setTabOrder(m_refresh, m_launchAtLogin);
    setTabOrder(m_launchAtLogin, m_reminders);
    setTabOrder(m_reminders, m_ambient);

    connect(m_endpoint, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_appState.setEndpointURL(text); });
    connect(&m_settings, &Settings::endpointURLChanged, this, &SettingsView::showEndpoint);

    connect(m_token, &QLineEdit::textEdited, this, [this] { m_tokenEdited = true; });
    connect(m_token, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_save->setEnabled(!text.isEmpty()); });
    m_save->setEnabled(false);
    // Return saves even a blank field: that is how a stored token is removed.
    connect(m_token, &QLineEdit::returnPressed, this,
            [this] { detail::startDetached(saveToken()); });
    connect(m_save, &QPushButton::clicked, this, [this] { detail::startDetached(saveToken()); });
    connect(m_test, &QPushButton::clicked, this,
            [this] { detail::startDetached(testConnection()); });

    connect(m_refresh, &QComboBox::activated, this, &SettingsView::refreshPicked);
    connect(&m_settings, &Settings::refreshMinutesChanged, this, &SettingsView::showRefreshMinutes);

    // clicked, not toggled: only the person's change runs the handlers, never the form's own
    // setChecked when it shows the real state.
    connect(m_launchAtLogin, &QCheckBox::clicked, this, &SettingsView::launchAtLoginChanged);
    connect(m_reminders, &QCheckBox::clicked, this, &SettingsView::reminderToggled);
    connect(&m_settings, &Settings::notifyBeforeMeetingsChanged, this,
            &SettingsView::showReminders);

    connect(m_ambient, &QComboBox::activated, this, &SettingsView::ambientPicked);
    connect(&m_settings, &Settings::menuBarAmbientChanged, this, &SettingsView::showAmbient);
}

QString SettingsView::endpointDescription() const
{
    return SettingsTexts::endpointDescription(m_appState.endpointURL());
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return; // back from minimised: the field keeps what it had
    ++m_appearance;
    m_tokenEdited = false;
    m_tokenLoaded = false;
    readLoginItem();
    detail::startDetached(loadToken());
}

void SettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    // Closed: the token leaves memory; the next showing reads it afresh from the keyring.
    ++m_appearance;
    m_token->clear();
    m_tokenLoaded = false;
}

void SettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        applyColours();
        break;
    case QEvent::ActivationChange:
        // Back from the desktop's startup settings, perhaps: show what they say now.
        if (isActiveWindow()) showLoginHint();
        break;
    default:
        break;
    }
}

QCoro::Task<> SettingsView::loadToken()
{
    QPointer<SettingsView> self(this);
    const quint64 appearance = m_appearance;
    TokenStore &tokens = m_tokens;
    std::optional<QString> token;
    try {
        auto reading = tokens.getToken();
        token = co_await reading;
    } catch (...) {
        // An unreadable keyring is no token, as everywhere else.
    }
    if (!self || appearance != m_appearance) co_return;
    // The keyring may answer late (a prompt): what was typed meanwhile stays.
    if (!m_tokenEdited) m_token->setText(token.value_or(QString()));
    m_tokenLoaded = true;
    Q_EMIT tokenLoaded();
}

QCoro::Task<> SettingsView::saveToken()
{
    QPointer<SettingsView> self(this);
    QPointer<AppState> state(&m_appState);
    TokenStore &tokens = m_tokens;
    const QString token = m_token->text();
    setTestResult(std::nullopt); // nothing to read until the keyring has answered
    bool stored = false;
    try {
        auto storing = tokens.setToken(token);
        stored = co_await storing;
    } catch (...) {
        stored = false;
    }
    // A keyring that refused is said so: a "Saved" here would leave every later refresh
    // failing for a reason nobody was told.
    if (self)
        setTestResult(stored ? SettingsTexts::kSaved
                             : SettingsTexts::tokenNotStored(token.trimmed().isEmpty()));
    if (state) detail::startDetached(state->refresh());
}

QCoro::Task<> SettingsView::testConnection()
{
    if (m_testing) co_return;
    QPointer<SettingsView> self(this);
    QPointer<AppState> state(&m_appState);
    TokenStore &tokens = m_tokens;
    PinnetService &service = m_service;
    const QString token = m_token->text();
    setTestResult(std::nullopt);
    setTesting(true);

    if (!token.isEmpty()) {
        bool stored = false;
        try {
            auto storing = tokens.setToken(token);
            stored = co_await storing;
        } catch (...) {
            stored = false;
        }
        if (!self) co_return;
        // Testing on would test whatever the keyring still holds, not what was typed.
        if (!stored) {
            setTestResult(SettingsTexts::tokenNotStored(token.trimmed().isEmpty()));
            setTesting(false);
            co_return;
        }
    }
    if (!state) co_return;

    std::optional<qsizetype> events;
    QString error;
    try {
        auto fetching = service.fetchBriefing(state->endpointURL());
        const Result<Briefing> fetched = co_await fetching;
        if (fetched.ok())
            events = fetched.value().eventsToday.size();
        else
            error = fetched.error().errorDescription();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    if (!self) co_return;
    if (!events) {
        setTestResult(SettingsTexts::failure(error));
        setTesting(false);
        co_return;
    }
    setTestResult(SettingsTexts::eventsToday(*events));
    if (state) {
        auto refreshing = state->refresh();
        co_await refreshing;
    }
    if (!self) co_return;
    setTesting(false);
}

void SettingsView::setTestResult(std::optional<QString> result)
{
    const bool changed = result != m_testResult;
    m_testResult = std::move(result);
    m_status->setText(m_testResult.value_or(QString()));
    m_status->setVisible(m_testResult.has_value());
    applyColours();
    if (changed) Q_EMIT testResultChanged();
}

void SettingsView::setTesting(bool testing)
{
    if (testing == m_testing) return;
    m_testing = testing;
    m_test->setText(testing ? QStringLiteral("Testing\u2026") : QStringLiteral("Test connection"));
    m_test->setEnabled(!testing);
    Q_EMIT testingChanged();
}

void SettingsView::launchAtLoginChanged(bool enabled)
{
    const LoginItemResult result = m_loginItems.setEnabled(enabled);
    m_loginItemError = result.error;
    // The toggle shows what the desktop will do. Setting it back does not run this handler
    // again: that would clear the message at once, and for an entry the desktop turned off,
    // remove it.
    if (!result.ok()) m_launchAtLogin->setChecked(m_loginItems.isEnabled());
    showLoginHint();
}

void SettingsView::readLoginItem()
{
    m_launchAtLogin->setChecked(m_loginItems.isEnabled());
    showLoginHint();
}

void SettingsView::showLoginHint()
{
    const std::optional<QString> hint =
        SettingsTexts::loginItemHint(m_loginItems.status(), m_loginItemError);
    m_loginHint->setText(hint.value_or(QString()));
    m_loginHint->setVisible(hint.has_value());
}

void SettingsView::reminderToggled(bool enabled)
{
    m_settings.setValue(Keys::notifyBeforeMeetings, enabled);
    detail::startDetached(askThenRefresh(m_requestAuthorization, QPointer<AppState>(&m_appState)));
}

void SettingsView::refreshPicked(int index)
{
    const int minutes = m_refresh->itemData(index).toInt();
    if (minutes == m_appState.refreshMinutes()) return;
    m_appState.setRefreshMinutes(minutes);
    m_appState.startPolling();
}

void SettingsView::ambientPicked(int index)
{
    const QString raw = m_ambient->itemData(index).toString();
    if (raw != m_settings.value(Keys::menuBarAmbient))
        m_settings.setValue(Keys::menuBarAmbient, raw);
}

void SettingsView::showEndpoint()
{
    const QString url = m_appState.endpointURL();
    // While typing, the field already says this; setting it again would move the cursor.
    if (m_endpoint->text() != url) m_endpoint->setText(url);
    m_footer->setText(SettingsTexts::footerHtml(url));
}

void SettingsView::showRefreshMinutes()
{
    // A stored value the picker does not offer selects nothing, and stays as it is.
    m_refresh->setCurrentIndex(m_refresh->findData(m_appState.refreshMinutes()));
}

void SettingsView::showAmbient()
{
    m_ambient->setCurrentIndex(m_ambient->findData(m_settings.value(Keys::menuBarAmbient)));
}

void SettingsView::showReminders()
{
    m_reminders->setChecked(m_settings.value(Keys::notifyBeforeMeetings));
}

void SettingsView::applyColours()
{
    const QPalette &base = palette();
    if (m_testResult)
        setTextColour(m_status,
                      SettingsTexts::toneColor(SettingsTexts::statusTone(*m_testResult), base));
    setTextColour(m_loginHint, SettingsTexts::toneColor(SettingsTexts::Tone::warning, base));
    const QColor secondary = SettingsTexts::secondaryColor(base);
    setTextColour(m_ambientCaption, secondary);
    setTextColour(m_footer, secondary);
}

} // namespace pinnet
