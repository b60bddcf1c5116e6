#pragma once

// The program's composition root: builds every layer once, chooses each platform backend
// (the keyring, the endpoint client, logind's wake signal, the tray item) and connects them.
// Nothing below this folder knows how the others are wired.

#include <QObject>
#include <QPoint>
#include <memory>

namespace pinnet {

class AppState;
class PanelWindow;
class Settings;
class Ticker;
class TrayController;
struct PanelContext;

class Shell : public QObject
{
    Q_OBJECT
public:
    explicit Shell(QObject *parent = nullptr);
    ~Shell() override;

    // Creates the settings, the one AppState (polling starts) and Ticker, and the tray item.
    // Called once.
    void start();

    Settings *settings() const { return m_settings.get(); }
    AppState *appState() const { return m_appState.get(); }
    Ticker *ticker() const { return m_ticker.get(); }
    TrayController *tray() const { return m_tray.get(); }
    // The drop-down panel; null until first opened.
    PanelWindow *panel() const { return m_panel.get(); }

public Q_SLOTS:
    // A second launch asked for this one: its panel opens.
    void activate();
    // The tray item was clicked (or its menu's "Open Pinnet" chosen).
    void togglePanel(QPoint at);
    // The settings window was asked for (the panel's link, Ctrl+, or the tray menu).
    void openSettings();

Q_SIGNALS:
    void quitRequested();

private:
    // Declared in the order of building; torn down the other way round.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<PanelContext> m_panelContext;
    std::unique_ptr<PanelWindow> m_panel;

    PanelWindow &panelWindow(); // built on first use
};

} // namespace pinnet
