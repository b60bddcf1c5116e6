#include "shell.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "app/wake_monitor.h"
#include "notifications/desktop_notification_center.h"
#include "notifications/notification_service.h"
#include "service/keychain_service.h"
#include "service/pinnet_service.h"
#include "settings/login_item_service.h"
#include "settings/settings_window.h"
#include "ui/menubar/label_publisher.h"
#include "ui/menubar/tray_controller.h"
#include "ui/panel/panel_context.h"
#include "ui/panel/panel_window.h"

#include <QAction>
#include <QDBusConnection>
#include <QDesktopServices>

namespace pinnet {

namespace {

// Every link the program opens (a join button, a reminder's click) goes to the desktop's
// browser; callers have checked it is a web link.
void openInBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace

Shell::Shell(QObject *parent) : QObject(parent) {}

Shell::~Shell() = default;

void Shell::start()
{
    if (m_appState) return;
    m_settings = std::make_unique<Settings>(Settings::defaultFilePath());
    m_wake = std::make_unique<LogindWakeMonitor>();
    DesktopNotificationCenter::Options centerOptions;
    centerOptions.wake = m_wake.get();
    m_notificationCenter =
        std::make_unique<DesktopNotificationCenter>(QDBusConnection::sessionBus(), centerOptions);
    m_notifications = std::make_unique<NotificationService>(
        NotificationService::Services{*m_settings, *m_notificationCenter, &openInBrowser});
    AppState::Options stateOptions;
    stateOptions.wake = m_wake.get();
    m_appState = std::make_unique<AppState>(
        AppState::Services{*m_settings, KeychainService::shared(), PinnetService::shared()},
        stateOptions);
    // Before any fetch can finish: the first briefing is planned too.
    m_appState->setBriefingSink(m_notifications.get());
    m_ticker = std::make_unique<Ticker>();
    m_tray = std::make_unique<TrayController>(*m_appState, *m_ticker, *m_settings);
    // The label for status bars (pinnet-bar), beside the program's bus name.
    m_label = std::make_unique<LabelPublisher>(*m_tray, QDBusConnection::sessionBus());

    AppState *state = m_appState.get();
    connect(m_tray.get(), &TrayController::refreshRequested, state,
            [state] { detail::startDetached(state->refresh()); });
    connect(m_tray.get(), &TrayController::quitRequested, this, &Shell::quitRequested);
    // Hosts that open the menu on a left click (GNOME's) reach the panel through it.
    m_tray->addOpenItem();
    connect(m_tray.get(), &TrayController::activateRequested, this, &Shell::togglePanel);
    connect(m_tray.get(), &TrayController::settingsRequested, this, &Shell::openSettings);

    // The launch step of the reminders: asks only when they are switched on.
    detail::startDetached(m_notifications->requestAuthorization());
}

void Shell::activate()
{
    if (m_appState) panelWindow().open();
}

void Shell::togglePanel(QPoint at)
{
    if (m_appState) panelWindow().toggle(at);
}

PanelWindow &Shell::panelWindow()
{
    if (!m_panel) {
        m_panelContext = std::make_unique<PanelContext>(
            PanelContext{*m_appState, *m_ticker, *m_settings, &openInBrowser, &systemNow});
        m_panel = std::make_unique<PanelWindow>(*m_panelContext);
        connect(m_panel.get(), &PanelWindow::settingsRequested, this, &Shell::openSettings);
        connect(m_panel.get(), &PanelWindow::quitRequested, this, &Shell::quitRequested);
    }
    return *m_panel;
}

void Shell::openSettings()
{
    if (!m_appState) return;
    if (!m_settingsWindow) {
        m_loginItems = std::make_unique<XdgAutostartLoginItem>();
        m_settingsWindow = std::make_unique<SettingsWindow>(SettingsView::Services{
            *m_appState, *m_settings, KeychainService::shared(), PinnetService::shared(),
            *m_loginItems,
            // The reminders' switch: ask for permission (when on), then the window refreshes.
            [service = m_notifications.get()] { return service->requestAuthorization(); }});
    }
    m_settingsWindow->present();
}

} // namespace pinnet
