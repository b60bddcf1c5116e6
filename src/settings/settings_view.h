#pragma once

// The settings form: the connection to the user's server (endpoint, token, save, test), the
// poll interval, and launch at login, reminders and the tray's ambient summary. Every
// control writes its setting the moment it changes; there is no Save for the whole form.

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pinnet {

class AppState;
class LoginItemService;
class PinnetService;
class Settings;
class TokenStore;

class SettingsView : public QWidget
{
    Q_OBJECT
public:
    // Asks for permission to show reminders (it does nothing while they are off).
    using AuthorizationRequest = std::function<QCoro::Task<>()>;

    // What the form works through; each must outlive it.
    struct Services
    {
        AppState &appState;
        Settings &settings;
        TokenStore &tokens;
        PinnetService &service; // the connection test asks the server itself
        LoginItemService &loginItems;
        AuthorizationRequest requestAuthorization; // empty: nothing to ask
    };

    explicit SettingsView(Services services, QWidget *parent = nullptr);
    ~SettingsView() override;

    // Stores the token field's text (blank removes the stored token), says whether the
    // keyring took it, and refreshes.
    QCoro::Task<> saveToken();
    // Stores a non-empty token field, fetches the briefing once and says how that went.
    QCoro::Task<> testConnection();
    // The endpoint as the footer names it.
    QString endpointDescription() const;

    std::optional<QString> testResult() const { return m_testResult; }
    bool isTesting() const { return m_testing; }
    std::optional<QString> loginItemError() const { return m_loginItemError; }
    // True once the stored token has been read into the field since the form appeared.
    bool isTokenLoaded() const { return m_tokenLoaded; }

Q_SIGNALS:
    void testResultChanged();
    void testingChanged();
    void tokenLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QCoro::Task<> loadToken();
    void setTestResult(std::optional<QString> result);
    void setTesting(bool testing);
    void launchAtLoginChanged(bool enabled);
    void readLoginItem();
    void showLoginHint();
    void reminderToggled(bool enabled);
    void refreshPicked(int index);
    void ambientPicked(int index);
    void showEndpoint();
    void showRefreshMinutes();
    void showAmbient();
    void showReminders();
    void applyColours();

    AppState &m_appState;
    Settings &m_settings;
    TokenStore &m_tokens;
    PinnetService &m_service;
    LoginItemService &m_loginItems;
    AuthorizationRequest m_requestAuthorization;

    std::optional<QString> m_testResult;
    bool m_testing = false;
    std::optional<QString> m_loginItemError;
    bool m_tokenLoaded = false;
    bool m_tokenEdited = false; // typed into since the form appeared: a late read must not
                                // overwrite it
    quint64 m_appearance = 0;   // which showing a token read belongs to

    QLineEdit *m_endpoint = nullptr;
    QLineEdit *m_token = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_test = nullptr;
    QLabel *m_status = nullptr;
    QComboBox *m_refresh = nullptr;
    QCheckBox *m_launchAtLogin = nullptr;
    QLabel *m_loginHint = nullptr;
    QCheckBox *m_reminders = nullptr;
    QComboBox *m_ambient = nullptr;
    QLabel *m_ambientCaption = nullptr;
    QLabel *m_footer = nullptr;
};

} // namespace pinnet
