#pragma once

// The program's composition root: builds every layer once, chooses each platform backend
// (the keyring, the endpoint client, logind's wake signal, the tray item, the desktop's
// notification server) and connects them.
// Nothing below this folder knows how the others are wired.

#include <QObject>
#include <QPoint>
#include <memory>

namespace pinnet {

class AppState;
class DesktopNotificationCenter;
class NotificationService;
class LabelPublisher;
class PanelWindow;
class Settings;
class SettingsWindow;
class Ticker;
class TrayController;
class WakeMonitor;
class XdgAutostartLoginItem;
struct PanelContext;

class Shell : public QObject
{
    Q_OBJECT
public:
    explicit Shell(QObject *parent = nullptr);
    ~Shell() override;

    // Creates the settings, the meeting reminders, the one AppState (polling starts) and
    // Ticker, and the tray item; then asks for notification permission. Called once.
    void start();

    Settings *settings() const { return m_settings.get(); }
    AppState *appState() const { return m_appState.get(); }
    Ticker *ticker() const { return m_ticker.get(); }
    TrayController *tray() const { return m_tray.get(); }
    // The reminders' switch changing calls requestAuthorization() on this, then a refresh.
    NotificationService *notifications() const { return m_notifications.get(); }
    // Null until the settings window is first opened.
    SettingsWindow *settingsWindow() const { return m_settingsWindow.get(); }
    // The drop-down panel; null until first opened.
    PanelWindow *panel() const { return m_panel.get(); }

public Q_SLOTS:
    // A second launch asked for this one: its panel opens.
    void activate();
    // The tray item was clicked (or its menu's "Open Pinnet" chosen).
    void togglePanel(QPoint at);
    // The settings window: built on first use, brought forward when already open. For the
    // tray menu, the panel's Settings and Ctrl+, and `pinnet --settings`.
    void openSettings();

Q_SIGNALS:
    void quitRequested();

private:
    // Declared in the order of building; torn down the other way round.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<WakeMonitor> m_wake; // one logind watch, shared by polling and reminders
    std::unique_ptr<DesktopNotificationCenter> m_notificationCenter;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<LabelPublisher> m_label;
    std::unique_ptr<XdgAutostartLoginItem> m_loginItems;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<PanelContext> m_panelContext;
    std::unique_ptr<PanelWindow> m_panel;

    PanelWindow &panelWindow(); // built on first use
};

} // namespace pinnet
