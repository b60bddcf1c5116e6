#include "shell.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "service/keychain_service.h"
#include "service/pinnet_service.h"
#include "settings/login_item_service.h"
#include "settings/settings_window.h"
#include "ui/menubar/tray_controller.h"

#include <QAction>

namespace pinnet {

Shell::Shell(QObject *parent) : QObject(parent) {}

Shell::~Shell() = default;

void Shell::start()
{
    if (m_appState) return;
    m_settings = std::make_unique<Settings>(Settings::defaultFilePath());
    m_appState = std::make_unique<AppState>(
        AppState::Services{*m_settings, KeychainService::shared(), PinnetService::shared()});
    m_ticker = std::make_unique<Ticker>();
    m_tray = std::make_unique<TrayController>(*m_appState, *m_ticker, *m_settings);

    AppState *state = m_appState.get();
    connect(m_tray.get(), &TrayController::refreshRequested, state,
            [state] { detail::startDetached(state->refresh()); });
    connect(m_tray.get(), &TrayController::quitRequested, this, &Shell::quitRequested);
    connect(m_tray.get(), &TrayController::settingsRequested, this, &Shell::openSettings);
}

void Shell::activate() {}

void Shell::openSettings()
{
    if (!m_appState) return;
    if (!m_settingsWindow) {
        m_loginItems = std::make_unique<XdgAutostartLoginItem>();
        m_settingsWindow = std::make_unique<SettingsWindow>(SettingsView::Services{
            *m_appState, *m_settings, KeychainService::shared(), PinnetService::shared(),
            *m_loginItems,
            // Nothing to ask until the reminders arrive; they bring their permission request.
            []() -> QCoro::Task<> { co_return; }});
    }
    m_settingsWindow->present();
}

} // namespace pinnet
