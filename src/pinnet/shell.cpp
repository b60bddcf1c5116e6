#include "shell.h"

#include "app/app_state.h"
#include "app/detached.h"
#include "app/settings.h"
#include "app/ticker.h"
#include "service/keychain_service.h"
#include "service/pinnet_service.h"
#include "ui/menubar/tray_controller.h"
#include "ui/panel/panel_context.h"
#include "ui/panel/panel_window.h"

#include <QAction>
#include <QDesktopServices>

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
    // Hosts that open the menu on a left click (GNOME's) reach the panel through it.
    m_tray->addOpenItem();
    connect(m_tray.get(), &TrayController::activateRequested, this, &Shell::togglePanel);
    connect(m_tray.get(), &TrayController::settingsRequested, this, &Shell::openSettings);
    // Greyed out until the settings window exists, rather than a click that does nothing.
    m_tray->settingsAction()->setEnabled(false);
}

void Shell::activate()
{
    if (m_appState) panelWindow().open();
}

void Shell::togglePanel(QPoint at)
{
    if (m_appState) panelWindow().toggle(at);
}

void Shell::openSettings() {}

PanelWindow &Shell::panelWindow()
{
    if (!m_panel) {
        m_panelContext = std::make_unique<PanelContext>(
            PanelContext{*m_appState, *m_ticker, *m_settings,
                         [](const QUrl &url) { QDesktopServices::openUrl(url); }, &systemNow});
        m_panel = std::make_unique<PanelWindow>(*m_panelContext);
        connect(m_panel.get(), &PanelWindow::settingsRequested, this, &Shell::openSettings);
        connect(m_panel.get(), &PanelWindow::quitRequested, this, &Shell::quitRequested);
    }
    return *m_panel;
}

} // namespace pinnet
