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
#include "ui/menubar/label_publisher.h"
#include "ui/menubar/tray_controller.h"

#include <QAction>
#include <QDBusConnection>
#include <QDesktopServices>

namespace pinnet {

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
        NotificationService::Services{*m_settings, *m_notificationCenter,
                                      [](const QUrl &url) { QDesktopServices::openUrl(url); }});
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
    // Greyed out until the settings window exists, rather than a click that does nothing.
    m_tray->settingsAction()->setEnabled(false);

    // The launch step of the reminders: asks only when they are switched on.
    detail::startDetached(m_notifications->requestAuthorization());
}

void Shell::activate() {}

} // namespace pinnet
