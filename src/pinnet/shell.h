#pragma once

// The program's composition root: builds every layer once, chooses each platform backend
// (the keyring, the endpoint client, logind's wake signal, the tray item) and connects them.
// Nothing below this folder knows how the others are wired.

#include <QObject>
#include <memory>

namespace pinnet {

class AppState;
class Settings;
class SettingsWindow;
class Ticker;
class TrayController;
class XdgAutostartLoginItem;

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
    // Null until the settings window is first opened.
    SettingsWindow *settingsWindow() const { return m_settingsWindow.get(); }

public Q_SLOTS:
    // A second launch asked for this one (its panel, once there is one).
    void activate();
    // The settings window: built on first use, brought forward when already open. For the
    // tray menu, the panel's Settings and Ctrl+, and `pinnet --settings`.
    void openSettings();

Q_SIGNALS:
    void quitRequested();

private:
    // Declared in the order of building; torn down the other way round.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<XdgAutostartLoginItem> m_loginItems;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};

} // namespace pinnet
