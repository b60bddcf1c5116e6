#pragma once

// The tray as the rest of the program sees it: give it the shared AppState and Ticker, and
// connect its four request signals. It evaluates the label afresh whenever the state, the
// clock or a setting announces a change, and pushes the result to the tray item.

#include "label_view.h"
#include "menu_bar_label.h"
#include "status_notifier_item.h"

#include <QObject>
#include <QPoint>
#include <memory>

class QAction;
class QMenu;

namespace pinnet {

class AppState;
class Settings;
class Ticker;

// What the label reads. The real one reads AppState, Ticker and the settings; tests give a
// fake.
class LabelInputs : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LabelInputs() override = default;

    virtual const std::optional<Briefing> &lastGood() const = 0;
    virtual const LoadState &state() const = 0;
    virtual Instant now() const = 0;
    virtual QString ambientRaw() const = 0; // the stored "menuBarAmbient" text
    // When the briefing on show arrived; inputs that keep no such time have none.
    virtual std::optional<Instant> lastUpdated() const { return std::nullopt; }

Q_SIGNALS:
    void changed(); // any input may have changed
};

class AppLabelInputs final : public LabelInputs
{
    Q_OBJECT
public:
    AppLabelInputs(AppState &appState, Ticker &ticker, const Settings &settings,
                   QObject *parent = nullptr);

    const std::optional<Briefing> &lastGood() const override;
    const LoadState &state() const override;
    Instant now() const override;
    QString ambientRaw() const override;
    std::optional<Instant> lastUpdated() const override;

private:
    AppState &m_appState;
    Ticker &m_ticker;
    const Settings &m_settings;
};

class TrayController : public QObject
{
    Q_OBJECT
public:
    TrayController(AppState &appState, Ticker &ticker, const Settings &settings,
                   QObject *parent = nullptr);
    // `inputs` must outlive the controller.
    explicit TrayController(LabelInputs &inputs, StatusNotifierItem::Options options = {},
                            QObject *parent = nullptr);
    ~TrayController() override;

    MenuBarLabel::Mode mode() const { return m_mode; }
    // The label's text, tool tip, mode name and icon, as the tray item shows them.
    const LabelView &view() const { return m_view; }
    StatusNotifierItem &item() const { return *m_item; }
    QMenu *menu() const { return m_menu.get(); }
    QAction *settingsAction() const { return m_settingsAction; }

    // Puts "Open Pinnet" first in the menu (once the panel exists); it emits
    // activateRequested with no position. Returns the action; calling again returns it too.
    QAction *addOpenItem();

    // Reads the inputs and updates the item; the input signals call this.
    void evaluate();

    // The label text a host should reserve room for while showing `mode`.
    static QString labelGuide(const MenuBarLabel::Mode &mode);

Q_SIGNALS:
    void activateRequested(QPoint at); // a null point when the position is unknown
    void refreshRequested();
    void settingsRequested();
    void quitRequested();
    void modeChanged();
    void viewChanged();

private:
    void setUp(StatusNotifierItem::Options options);
    void buildMenu();

    std::unique_ptr<LabelInputs> m_ownedInputs;
    LabelInputs &m_inputs;
    MenuBarLabel::Mode m_mode = MenuBarLabel::Mode::loading();
    LabelView m_view;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<StatusNotifierItem> m_item;
    QAction *m_openAction = nullptr;
    QAction *m_settingsAction = nullptr;
};

} // namespace pinnet
